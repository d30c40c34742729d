#include "users/frmNewUser.h"

#include "common/FormSupport.h"
#include "common/Message.h"
#include "common/Session.h"
#include "common/StrengthMeter.h"
#include "users/UserFormSupport.h"
#include "users/UserOperations.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

struct frmNewUser::Ui
{
    QLineEdit* UserIdText = nullptr;
    QLineEdit* PasswordText = nullptr;
    QLineEdit* ReenterPasswordText = nullptr;
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdCancel = nullptr;
};

frmNewUser::frmNewUser(Session& session, MessageService& messages, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , ui(std::make_unique<Ui>())
    , m_session(session)
    , m_messages(messages)
{
    setObjectName(QStringLiteral("frmNewUser"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("New User Registration"));

    QList<QLineEdit*> boxes;
    QGridLayout* grid = labelledBoxes(this,
        {{QStringLiteral("User Id"), QStringLiteral("UserIdText"), false},
            {QStringLiteral("Password"), QStringLiteral("PasswordText")},
            {QStringLiteral(" Re-enter Password"), QStringLiteral("ReenterPasswordText")}},
        &boxes);
    ui->UserIdText = boxes[0];
    ui->PasswordText = boxes[1];
    ui->ReenterPasswordText = boxes[2];
    QHBoxLayout* buttons = okCancelButtons(this, &ui->cmdOk, &ui->cmdCancel);

    auto* layout = new QVBoxLayout(this);
    const int margin = TwipsToPixels(240, this);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addLayout(grid);
    layout->addSpacing(TwipsToPixels(120, this));
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    StrengthMeter::addUnder(ui->PasswordText);

    setTabOrder(ui->UserIdText, ui->PasswordText);
    setTabOrder(ui->PasswordText, ui->ReenterPasswordText);
    setTabOrder(ui->ReenterPasswordText, ui->cmdOk);
    setTabOrder(ui->cmdOk, ui->cmdCancel);
    ui->UserIdText->setFocus();

    connect(ui->cmdOk, &QPushButton::clicked, this, &frmNewUser::cmdOk_Click);
    connect(ui->cmdCancel, &QPushButton::clicked, this, &QWidget::close);
}

frmNewUser::~frmNewUser() = default;

void frmNewUser::keyPressEvent(QKeyEvent* event)
{
    if (!pressFormButton(event, ui->cmdOk, ui->cmdCancel))
        QWidget::keyPressEvent(event);
}

void frmNewUser::cmdOk_Click()
{
    const Outcome outcome = RegisterUser(
        m_session.store(), ui->UserIdText->text(), ui->PasswordText->text(), ui->ReenterPasswordText->text());
    m_messages.show(outcome.message);
    if (outcome.succeeded())
        close();
    else
        focusControl(this, outcome.focus);
}
