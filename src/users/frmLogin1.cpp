#include "users/frmLogin1.h"

#include "common/Message.h"
#include "common/Session.h"

struct frmLogin1::Ui
{
};

frmLogin1::frmLogin1(Session& session, MessageService& messages, QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui>())
    , m_session(session)
    , m_messages(messages)
{
    setWindowTitle(QStringLiteral("Login"));
}

frmLogin1::~frmLogin1() = default;
