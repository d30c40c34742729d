#include "editing/frmAddCategory.h"

#include <QCloseEvent>

struct frmAddCategory::Ui
{
};

frmAddCategory::frmAddCategory(Session& session, MessageService& messages, QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui>())
    , m_session(session)
    , m_messages(messages)
{
    setWindowTitle(tr("Add Category"));
}

frmAddCategory::~frmAddCategory() = default;

void frmAddCategory::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    emit closed();
}
