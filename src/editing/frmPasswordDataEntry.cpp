#include "editing/frmPasswordDataEntry.h"

#include <QCloseEvent>

struct frmPasswordDataEntry::Ui
{
};

frmPasswordDataEntry::frmPasswordDataEntry(Session& session, MessageService& messages, QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui>())
    , m_session(session)
    , m_messages(messages)
{
    setWindowTitle(tr("Password Account Entry"));
}

frmPasswordDataEntry::~frmPasswordDataEntry() = default;

void frmPasswordDataEntry::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    emit closed();
}
