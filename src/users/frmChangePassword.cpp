#include "users/frmChangePassword.h"

#include "common/FormSupport.h"
#include "common/Message.h"
#include "common/Session.h"
#include "users/UserFormSupport.h"
#include "users/UserOperations.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

struct frmChangePassword::Ui
{
    QLineEdit* UserIdText = nullptr;
    QLineEdit* OldPasswordText = nullptr;
    QLineEdit* NewPasswordText = nullptr;
    QLineEdit* ReenterNewPasswordText = nullptr;
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdCancel = nullptr;
};

frmChangePassword::frmChangePassword(Session& session, MessageService& messages, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , ui(std::make_unique<Ui>())
    , m_session(session)
    , m_messages(messages)
{
    setObjectName(QStringLiteral("frmChangePassword"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Change Master Password"));

    const QString captions[] = {QStringLiteral("User Id"), QStringLiteral("Old Master Password"),
        QStringLiteral("New Master Password"), QStringLiteral("Re-enter New Master Password")};
    QLineEdit** boxes[]
        = {&ui->UserIdText, &ui->OldPasswordText, &ui->NewPasswordText, &ui->ReenterNewPasswordText};
    const QString boxNames[] = {QStringLiteral("UserIdText"), QStringLiteral("OldPasswordText"),
        QStringLiteral("NewPasswordText"), QStringLiteral("ReenterNewPasswordText")};
    auto* grid = new QGridLayout;
    for (int i = 0; i < 4; ++i) {
        auto* label = new QLabel(captions[i], this);
        label->setObjectName(QStringLiteral("lblLabels_%1").arg(i));
        auto* box = new QLineEdit(this);
        box->setObjectName(boxNames[i]);
        if (i > 0)
            showAsStars(box);
        labelFor(label, box);
        grid->addWidget(label, i, 0);
        grid->addWidget(box, i, 1);
        *boxes[i] = box;
    }
    grid->setColumnMinimumWidth(1, TwipsToPixels(2800, this));
    ui->UserIdText->setText(m_session.SignedInUser.id);
    ui->UserIdText->setEnabled(false);

    ui->cmdOk = new QPushButton(QStringLiteral("&Ok"), this);
    ui->cmdOk->setObjectName(QStringLiteral("cmdOk"));
    ui->cmdOk->setAutoDefault(true);
    ui->cmdOk->setDefault(true);
    ui->cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    ui->cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    ui->cmdCancel->setAutoDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ui->cmdOk);
    buttons->addWidget(ui->cmdCancel);

    auto* caution = new QLabel(
        QStringLiteral(
            "Caution : If you have taken Export/Backup in the past,  it is recommended to take new "
            "Export/Backup after changing Master Password.  As your UserId and Master Password has to "
            "match the Backup file."),
        this);
    caution->setObjectName(QStringLiteral("Label1"));
    caution->setWordWrap(true);

    auto* layout = new QVBoxLayout(this);
    const int margin = TwipsToPixels(240, this);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addLayout(grid);
    layout->addSpacing(TwipsToPixels(120, this));
    layout->addLayout(buttons);
    layout->addSpacing(TwipsToPixels(120, this));
    layout->addWidget(caution);

    setTabOrder(ui->UserIdText, ui->OldPasswordText);
    setTabOrder(ui->OldPasswordText, ui->NewPasswordText);
    setTabOrder(ui->NewPasswordText, ui->ReenterNewPasswordText);
    setTabOrder(ui->ReenterNewPasswordText, ui->cmdOk);
    setTabOrder(ui->cmdOk, ui->cmdCancel);
    ui->OldPasswordText->setFocus();

    connect(ui->cmdOk, &QPushButton::clicked, this, &frmChangePassword::cmdOk_Click);
    connect(ui->cmdCancel, &QPushButton::clicked, this, &QWidget::close);
}

frmChangePassword::~frmChangePassword() = default;

void frmChangePassword::keyPressEvent(QKeyEvent* event)
{
    if (!pressFormButton(event, ui->cmdOk))
        QWidget::keyPressEvent(event);
}

void frmChangePassword::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted())
        emit closed();
}

// SignedInUser keeps the password typed at sign-in; only the stored record changes.
void frmChangePassword::cmdOk_Click()
{
    const Outcome outcome = ChangePassword(m_session.store(), m_session.SignedInUser.id,
        ui->OldPasswordText->text(), ui->NewPasswordText->text(), ui->ReenterNewPasswordText->text());
    m_messages.show(outcome.message);
    if (outcome.succeeded())
        close();
    else
        focusControl(this, outcome.focus);
}
