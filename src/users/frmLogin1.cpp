/*
 * Builds the sign-in window in code: a banner, the id and master password boxes, a Sign In button,
 * and three link labels for registering, listing and deleting users. Sign In runs SignIn on a
 * worker. On success the session receives the id, the typed password and the vault SignIn gave
 * back; then the window closes and signedIn is emitted. On failure the message is shown and focus
 * moves to the control the outcome names. F1 emits helpRequested.
 */
#include "users/frmLogin1.h"

#include "common/FormSupport.h"
#include "common/Message.h"
#include "common/SecondaryForms.h"
#include "common/Session.h"
#include "common/WorkerTask.h"
#include "store/ProtectedRecords.h"
#include "users/UserFormSupport.h"
#include "users/UserOperations.h"
#include "users/frmDeleteUser.h"
#include "users/frmNewUser.h"

#include <QAction>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Plain pointers to the window's own child widgets. The widgets belong to the window through Qt
// parenting, so this struct only finds them and never deletes them.
struct frmLogin1::Ui
{
    QLabel* Label2 = nullptr;
    QLineEdit* UserIdText = nullptr;
    QLineEdit* PasswordText = nullptr;
    QPushButton* cmdSignIn = nullptr;
    ClickableLabel* lblNewUser = nullptr;
    ClickableLabel* lblRegUser = nullptr;
    ClickableLabel* lblDeleteUser = nullptr;
};

namespace {

// A sunken horizontal rule; two of them flank the "OR" label.
QFrame* makeLine(const QString& name, QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setObjectName(name);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace

// With a parent it is still its own top-level window because of Qt::Window; without one the
// default flags apply.
frmLogin1::frmLogin1(Session& session, MessageService& messages, QWidget* parent)
    : QWidget(parent, parent ? Qt::Window : Qt::WindowFlags())
    , ui(std::make_unique<Ui>())
    , m_session(session)
    , m_messages(messages)
    , m_work(new WorkerTask(this))
{
    setObjectName(QStringLiteral("frmLogin1"));
    setWindowTitle(QStringLiteral("Login"));
    QFont arial = font();
    arial.setFamily(QStringLiteral("Arial"));
    setFont(arial);

    ui->Label2 = new QLabel(QStringLiteral("          Torvanel Password Manager 1.3"), this);
    ui->Label2->setObjectName(QStringLiteral("Label2"));
    QFont banner(QStringLiteral("Garamond"));
    // The banner scales with the form's font: a 9 pt form font gives a 14.4 pt bold banner.
    banner.setPointSizeF(arial.pointSizeF() * 1.6);
    banner.setBold(true);
    ui->Label2->setFont(banner);

    auto* userIdLabel = new QLabel(QStringLiteral("  User Id "), this);
    userIdLabel->setObjectName(QStringLiteral("lblLabels_0"));
    ui->UserIdText = new QLineEdit(this);
    ui->UserIdText->setObjectName(QStringLiteral("UserIdText"));
    labelFor(userIdLabel, ui->UserIdText);

    auto* passwordLabel = new QLabel(QStringLiteral("Master Password"), this);
    passwordLabel->setObjectName(QStringLiteral("lblLabels_1"));
    ui->PasswordText = new QLineEdit(this);
    ui->PasswordText->setObjectName(QStringLiteral("PasswordText"));
    showAsStars(ui->PasswordText);
    labelFor(passwordLabel, ui->PasswordText);

    ui->cmdSignIn = new QPushButton(QStringLiteral("Sign In"), this);
    ui->cmdSignIn->setObjectName(QStringLiteral("cmdSignIn"));
    ui->cmdSignIn->setAutoDefault(true);
    ui->cmdSignIn->setDefault(true);

    auto* orLabel = new QLabel(QStringLiteral("OR"), this);
    orLabel->setObjectName(QStringLiteral("Label1"));

    ui->lblNewUser = new ClickableLabel(QStringLiteral("First Time User"), this);
    ui->lblNewUser->setObjectName(QStringLiteral("lblNewUser"));
    ui->lblRegUser = new ClickableLabel(QStringLiteral("Existing Users"), this);
    ui->lblRegUser->setObjectName(QStringLiteral("lblRegUser"));
    ui->lblDeleteUser = new ClickableLabel(QStringLiteral("Delete User"), this);
    ui->lblDeleteUser->setObjectName(QStringLiteral("lblDeleteUser"));

    auto* boxes = new QGridLayout;
    boxes->addWidget(userIdLabel, 0, 0);
    boxes->addWidget(ui->UserIdText, 0, 1);
    boxes->addWidget(passwordLabel, 1, 0);
    boxes->addWidget(ui->PasswordText, 1, 1);
    // Widths here are given in twips, 1/1440 inch each, so 2800 is just under two inches for the
    // box column.
    boxes->setColumnMinimumWidth(1, TwipsToPixels(2800, this));

    auto* signInRow = new QHBoxLayout;
    signInRow->addStretch();
    signInRow->addWidget(ui->cmdSignIn);
    signInRow->addStretch();

    auto* orRow = new QHBoxLayout;
    orRow->addWidget(makeLine(QStringLiteral("Line1"), this), 1);
    orRow->addWidget(orLabel);
    orRow->addWidget(makeLine(QStringLiteral("Line2"), this), 1);

    auto* links = new QHBoxLayout;
    links->addWidget(ui->lblNewUser);
    links->addStretch();
    links->addWidget(ui->lblRegUser);
    links->addStretch();
    links->addWidget(ui->lblDeleteUser);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(TwipsToPixels(360, this), TwipsToPixels(240, this), TwipsToPixels(360, this),
        TwipsToPixels(240, this));
    layout->addWidget(ui->Label2);
    layout->addSpacing(TwipsToPixels(240, this));
    layout->addLayout(boxes);
    layout->addSpacing(TwipsToPixels(120, this));
    layout->addLayout(signInRow);
    layout->addSpacing(TwipsToPixels(120, this));
    layout->addLayout(orRow);
    layout->addLayout(links);

    // Tab order follows the screen from top to bottom: the boxes, Sign In, then the three links
    // from left to right.
    setTabOrder(ui->UserIdText, ui->PasswordText);
    setTabOrder(ui->PasswordText, ui->cmdSignIn);
    setTabOrder(ui->cmdSignIn, ui->lblNewUser);
    setTabOrder(ui->lblNewUser, ui->lblRegUser);
    setTabOrder(ui->lblRegUser, ui->lblDeleteUser);
    ui->UserIdText->setFocus();

    auto* help = new QAction(tr("Help"), this);
    help->setObjectName(QStringLiteral("actHelp"));
    help->setShortcut(QKeySequence(Qt::Key_F1));
    // With a window shortcut, F1 fires wherever the focus sits in this window, including inside
    // the boxes.
    help->setShortcutContext(Qt::WindowShortcut);
    addAction(help);
    connect(help, &QAction::triggered, this, &frmLogin1::helpRequested);

    connect(ui->cmdSignIn, &QPushButton::clicked, this, &frmLogin1::cmdSignIn_Click);
    connect(ui->lblNewUser, &ClickableLabel::clicked, this, &frmLogin1::lblNewUser_Click);
    connect(ui->lblRegUser, &ClickableLabel::clicked, this, &frmLogin1::lblRegUser_Click);
    connect(ui->lblDeleteUser, &ClickableLabel::clicked, this, &frmLogin1::lblDeleteUser_Click);
}

frmLogin1::~frmLogin1() = default;

// The password box is always cleared. Focus goes to the password box when an id is given and to
// the id box when it is empty.
void frmLogin1::setUserId(const QString& userId)
{
    ui->UserIdText->setText(userId);
    ui->PasswordText->clear();
    (userId.isEmpty() ? ui->UserIdText : ui->PasswordText)->setFocus(Qt::OtherFocusReason);
}

void frmLogin1::keyPressEvent(QKeyEvent* event)
{
    // Keys that pressFormButton does not take for the Sign In button go on to QWidget's default
    // handling.
    if (!pressFormButton(event, ui->cmdSignIn))
        QWidget::keyPressEvent(event);
}

void frmLogin1::cmdSignIn_Click()
{
    const QString userId = ui->UserIdText->text();
    const QString password = ui->PasswordText->text();
    // The worker can hand back only one value, so the outcome and the opened vault travel
    // together.
    struct Result
    {
        Outcome outcome;
        std::shared_ptr<OpenVault> vault;
    };
    m_work->start<Result>(
        [store = m_session.store(), userId, password] {
            Result result;
            result.outcome = SignIn(store, userId, password, &result.vault);
            return result;
        },
        [this, userId, password](Result& result) {
            m_messages.show(result.outcome.message);
            if (!result.outcome.succeeded()) {
                focusControl(this, result.outcome.focus);
                return;
            }
            // The session keeps the password as typed here, alongside the vault.
            m_session.signIn(userId, password, std::move(result.vault));
            // Gone from the screen before the main window loads, so nothing that the load shows stands
            // over it.
            close();
            emit signedIn();
        });
}

void frmLogin1::lblRegUser_Click()
{
    // The listing runs directly on the interface thread, not on the worker, and shows only as a
    // message.
    m_messages.show(ListUsers(m_session.store()).message);
}

// The registration and deletion forms open over the middle of the sign-in screen without blocking it;
// they are its children so that they go when it goes. Each opens once: a second click brings it to the
// front.
void frmLogin1::lblNewUser_Click()
{
    // A new form is made only when there is none or the last one is no longer visible; otherwise
    // the open one is reused.
    if (!m_newUser || !m_newUser->isVisible()) {
        m_newUser = new frmNewUser(m_session, m_messages, this);
        SecondaryForms::placeOver(m_newUser, this);
        m_newUser->show();
    }
    SecondaryForms::bringToFront(m_newUser);
}

void frmLogin1::lblDeleteUser_Click()
{
    // Same rule as registration: the delete form is reused while it is visible and brought to the
    // front on every click.
    if (!m_deleteUser || !m_deleteUser->isVisible()) {
        m_deleteUser = new frmDeleteUser(m_session, m_messages, this);
        SecondaryForms::placeOver(m_deleteUser, this);
        m_deleteUser->show();
    }
    SecondaryForms::bringToFront(m_deleteUser);
}
