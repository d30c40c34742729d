#include "users/frmChangePassword.h"

#include "common/Message.h"
#include "common/Session.h"

#include <QCloseEvent>

struct frmChangePassword::Ui
{
};

frmChangePassword::frmChangePassword(Session& session, MessageService& messages, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , ui(std::make_unique<Ui>())
    , m_session(session)
    , m_messages(messages)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Change Master Password"));
}

frmChangePassword::~frmChangePassword() = default;

void frmChangePassword::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted())
        emit closed();
}
