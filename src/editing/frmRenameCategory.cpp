/*
 * Shows one box holding the old category name, selected, with Ok and Cancel. Ok passes the old and
 * new names to RenameCategory and always shows the returned message. On refusal the named control
 * gets the focus and the form stays open. On success it emits categoryRenamed only when the name
 * actually differs, then closes. Every close emits closed after the base handling.
 */
#include "editing/frmRenameCategory.h"

#include "common/FormSupport.h"
#include "common/Session.h"
#include "editing/CategoryOperations.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

struct frmRenameCategory::Ui
{
    QLabel* Category;
    QLineEdit* CategoryNameText;
    QPushButton* OkButton;
    QPushButton* CancelButton;
};

// m_oldName is fixed here; both RenameCategory and the change check use it.
frmRenameCategory::frmRenameCategory(
    Session& session, MessageService& messages, const QString& oldName, QWidget* parent)
    : QWidget(parent, parent ? Qt::Window : Qt::WindowFlags())
    , ui(std::make_unique<Ui>())
    , m_session(session)
    , m_messages(messages)
    , m_oldName(oldName)
{
    setObjectName(QStringLiteral("frmRenameCategory"));
    setWindowTitle(tr("Rename Category"));

    ui->Category = new QLabel(tr("Category &Name"), this);
    ui->Category->setObjectName(QStringLiteral("Category"));
    ui->CategoryNameText = new QLineEdit(oldName, this);
    ui->CategoryNameText->setObjectName(QStringLiteral("CategoryNameText"));
    labelFor(ui->Category, ui->CategoryNameText);
    // Selected, so typing replaces the whole old name.
    ui->CategoryNameText->selectAll();
    ui->OkButton = new QPushButton(tr("&Ok"), this);
    ui->OkButton->setObjectName(QStringLiteral("OkButton"));
    ui->CancelButton = new QPushButton(tr("&Cancel"), this);
    ui->CancelButton->setObjectName(QStringLiteral("CancelButton"));
    layOutOneBoxForm(this, ui->Category, ui->CategoryNameText, ui->OkButton, ui->CancelButton);

    // Unlike the add form, Ok comes before Cancel in the tab order.
    setTabOrder(ui->CategoryNameText, ui->OkButton);
    setTabOrder(ui->OkButton, ui->CancelButton);

    connect(ui->OkButton, &QPushButton::clicked, this, &frmRenameCategory::renameCategory);
    connect(ui->CancelButton, &QPushButton::clicked, this, &QWidget::close);
}

frmRenameCategory::~frmRenameCategory() = default;

void frmRenameCategory::renameCategory()
{
    const QString newName = ui->CategoryNameText->text();
    const Outcome outcome = RenameCategory(m_session, m_oldName, newName);
    m_messages.show(outcome.message);
    if (!outcome.succeeded()) {
        focusControl(this, outcome.focus);
        return;
    }
    // Keeping the same name still succeeds and closes the form, but nothing is emitted.
    if (newName != m_oldName)
        emit categoryRenamed(m_oldName, newName);
    // Goes through closeEvent, which emits closed.
    close();
}

void frmRenameCategory::keyPressEvent(QKeyEvent* event)
{
    if (!pressFormButton(event, ui->OkButton, ui->CancelButton))
        QWidget::keyPressEvent(event);
}

void frmRenameCategory::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    emit closed();
}
