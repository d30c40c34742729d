/*
 * Builds a one-box window for adding categories: the typed name goes to AddCategory with the
 * session, and the returned message is always shown. On success the form emits categoryAdded with
 * that name, empties the box and keeps the focus there for the next name. On refusal the text
 * stays, and the control the outcome names gets the focus. Every close runs the base handling
 * first and then emits closed.
 */
#include "editing/frmAddCategory.h"

#include "common/FormSupport.h"
#include "common/Session.h"
#include "editing/CategoryOperations.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

struct frmAddCategory::Ui
{
    QLabel* Category;
    QLineEdit* CategoryNameText;
    QPushButton* CloseButton;
    QPushButton* OkButton;
};

// With a parent it still opens as its own top-level window (Qt::Window) instead of being drawn
// inside the parent.
frmAddCategory::frmAddCategory(Session& session, MessageService& messages, QWidget* parent)
    : QWidget(parent, parent ? Qt::Window : Qt::WindowFlags())
    , ui(std::make_unique<Ui>())
    , m_session(session)
    , m_messages(messages)
{
    setObjectName(QStringLiteral("frmAddCategory"));
    setWindowTitle(tr("Add Category"));

    ui->Category = new QLabel(tr("New Category Name"), this);
    ui->Category->setObjectName(QStringLiteral("Category"));
    ui->CategoryNameText = new QLineEdit(this);
    ui->CategoryNameText->setObjectName(QStringLiteral("CategoryNameText"));
    labelFor(ui->Category, ui->CategoryNameText);
    ui->OkButton = new QPushButton(tr("&Ok"), this);
    ui->OkButton->setObjectName(QStringLiteral("OkButton"));
    ui->CloseButton = new QPushButton(tr("&Close"), this);
    ui->CloseButton->setObjectName(QStringLiteral("CloseButton"));
    layOutOneBoxForm(this, ui->Category, ui->CategoryNameText, ui->OkButton, ui->CloseButton);

    // Tab goes from the name to Close and then to Ok.
    setTabOrder(ui->CategoryNameText, ui->CloseButton);
    setTabOrder(ui->CloseButton, ui->OkButton);

    connect(ui->OkButton, &QPushButton::clicked, this, &frmAddCategory::addCategory);
    connect(ui->CloseButton, &QPushButton::clicked, this, &QWidget::close);

    // Centres on the parent's screen when there is a parent, else on its own. Nothing moves when
    // no screen is reported.
    if (const QScreen* where = parent ? parent->screen() : screen())
        move(where->availableGeometry().center() - rect().center());
}

frmAddCategory::~frmAddCategory() = default;

void frmAddCategory::addCategory()
{
    const QString name = ui->CategoryNameText->text();
    const Outcome outcome = AddCategory(m_session, name);
    m_messages.show(outcome.message);
    if (!outcome.succeeded()) {
        focusControl(this, outcome.focus);
        return;
    }
    // Emitted only after success, with the name read before the box is cleared.
    emit categoryAdded(name);
    ui->CategoryNameText->clear();
    ui->CategoryNameText->setFocus(Qt::OtherFocusReason);
}

void frmAddCategory::keyPressEvent(QKeyEvent* event)
{
    // pressFormButton gets the key first, and only keys it leaves go to QWidget's default
    // handling.
    if (!pressFormButton(event, ui->OkButton, ui->CloseButton))
        QWidget::keyPressEvent(event);
}

void frmAddCategory::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    emit closed();
}
