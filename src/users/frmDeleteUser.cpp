#include "users/frmDeleteUser.h"

#include "common/FormSupport.h"
#include "common/Message.h"
#include "common/Session.h"
#include "users/UserFormSupport.h"
#include "users/UserOperations.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

struct frmDeleteUser::Ui
{
    QLineEdit* UserIdText = nullptr;
    QLineEdit* PasswordText = nullptr;
    QLineEdit* ReenterPasswordText = nullptr;
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdCancel = nullptr;
};

frmDeleteUser::frmDeleteUser(Session& session, MessageService& messages, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , ui(std::make_unique<Ui>())
    , m_session(session)
    , m_messages(messages)
{
    setObjectName(QStringLiteral("frmDeleteUser"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Delete User"));

    auto* caution1 = new QLabel(
        QStringLiteral(
            "CAUTION  :  Deleting user will drop all categories and accounts associated with this"),
        this);
    caution1->setObjectName(QStringLiteral("Label1"));
    auto* caution2 = new QLabel(
        QStringLiteral(
            "                      user.  Once deleted Accounts and categories cannot be recovered !!!!!"),
        this);
    caution2->setObjectName(QStringLiteral("Label2"));

    QList<QLineEdit*> boxes;
    QGridLayout* grid = labelledBoxes(this,
        {{QStringLiteral("User Id"), QStringLiteral("UserIdText"), false},
            {QStringLiteral("Password"), QStringLiteral("PasswordText")},
            {QStringLiteral("Re-enter Password"), QStringLiteral("ReenterPasswordText")}},
        &boxes);
    ui->UserIdText = boxes[0];
    ui->PasswordText = boxes[1];
    ui->ReenterPasswordText = boxes[2];
    auto* boxRow = new QHBoxLayout;
    boxRow->addStretch();
    boxRow->addLayout(grid);
    boxRow->addStretch();

    QHBoxLayout* buttons = okCancelButtons(this, &ui->cmdOk, &ui->cmdCancel);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    const int margin = TwipsToPixels(240, this);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addWidget(caution1);
    layout->addWidget(caution2);
    layout->addSpacing(TwipsToPixels(240, this));
    layout->addLayout(boxRow);
    layout->addSpacing(TwipsToPixels(120, this));
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    setTabOrder(ui->UserIdText, ui->PasswordText);
    setTabOrder(ui->PasswordText, ui->ReenterPasswordText);
    setTabOrder(ui->ReenterPasswordText, ui->cmdOk);
    setTabOrder(ui->cmdOk, ui->cmdCancel);
    ui->UserIdText->setFocus();

    connect(ui->cmdOk, &QPushButton::clicked, this, &frmDeleteUser::cmdOk_Click);
    connect(ui->cmdCancel, &QPushButton::clicked, this, &QWidget::close);
}

frmDeleteUser::~frmDeleteUser() = default;

void frmDeleteUser::keyPressEvent(QKeyEvent* event)
{
    if (!pressFormButton(event, ui->cmdOk, ui->cmdCancel))
        QWidget::keyPressEvent(event);
}

void frmDeleteUser::cmdOk_Click()
{
    const QString userId = ui->UserIdText->text();
    const Outcome checked = CheckDeleteUser(
        m_session.store(), userId, ui->PasswordText->text(), ui->ReenterPasswordText->text());
    if (!checked.succeeded()) {
        m_messages.show(checked.message);
        focusControl(this, checked.focus);
        return;
    }
    if (m_messages.ask(DeleteUserQuestion(userId)) != Answer::Yes) {
        close();
        return;
    }
    const Outcome deleted = DeleteUser(m_session.store(), userId);
    m_messages.show(deleted.message);
    // After a failed write the form stays open, so the user can try again.
    if (deleted.succeeded())
        close();
}
