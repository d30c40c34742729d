/*
 * Builds the About window in code. The program icon sits framed at the left, with the title and
 * summary beside it; a rule, the disclaimer and an OK button then run across the full width. The
 * window is top-level, and its grid fixes its size to what the labels need. Both the OK button and
 * Escape call close. closeEvent always accepts and emits closed, so that one signal marks the end
 * however the window goes away.
 */
#include "mainwindow/frmAbout.h"

#include "common/FormSupport.h"
#include "mainwindow/ProgramIcons.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

frmAbout::frmAbout(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About Torvanel Password Manager"));
    setWindowIcon(ProgramIcon());
    // The window cannot be resized, so its minimize and maximize buttons are removed.
    setWindowFlag(Qt::WindowMinMaxButtonsHint, false);

    // Line1 frames the picture, as four lines would.
    auto* line1 = new QFrame(this);
    line1->setObjectName(QStringLiteral("Line1"));
    line1->setFrameShape(QFrame::Box);
    line1->setFrameShadow(QFrame::Sunken);
    auto* picIcon = new QLabel(line1);
    picIcon->setObjectName(QStringLiteral("picIcon"));
    // 48 pixels is one of the sizes ProgramIcon holds, so this pixmap comes straight from its
    // drawing.
    picIcon->setPixmap(ProgramIcon().pixmap(48, 48));
    picIcon->setAlignment(Qt::AlignCenter);
    auto* iconLayout = new QVBoxLayout(line1);
    iconLayout->setContentsMargins(8, 8, 8, 8);
    iconLayout->addWidget(picIcon);

    auto* lblTitle = new QLabel(QStringLiteral("Torvanel Password Manager Ver 1.3"), this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont titleFont = lblTitle->font();
    titleFont.setBold(true);
    // For example, a 9-point font becomes 11.25 points.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.25);
    lblTitle->setFont(titleFont);

    auto* lblVersion
        = new QLabel(tr("Made by the Torvanel developers. Keeps each person's accounts and passwords "
                        "apart, behind their own master password, in enciphered files."),
            this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblVersion->setWordWrap(true);

    auto* line2 = new QFrame(this);
    line2->setObjectName(QStringLiteral("Line2"));
    line2->setFrameShape(QFrame::HLine);
    line2->setFrameShadow(QFrame::Sunken);

    // What the encipherment is worth, said plainly: the key is the same in every copy of the program.
    auto* lblDisclaimer = new QLabel(
        tr("Warning: this program is provided as is, without warranty of any kind. A forgotten master "
           "password cannot be recovered through the program, so keep it, and backups of your data, "
           "safe yourself.\n\n"
           "The data files and backup files are enciphered with a key that is built into every copy of "
           "this program, not with your master password. The encipherment protects against a casual "
           "look at the files. It does not protect against anyone who has the files and a copy of the "
           "program: they can read every account and password in them. What keeps the files from "
           "others is the protection of the files themselves: the permissions of your user account "
           "and the encryption of your disk."),
        this);
    lblDisclaimer->setObjectName(QStringLiteral("lblDisclaimer"));
    lblDisclaimer->setWordWrap(true);

    auto* cmdOK = new QPushButton(tr("&Ok"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdOK->setAutoDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &QWidget::close);
    // Escape dismisses the box as its only button does.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &QWidget::close);

    auto* grid = new QGridLayout(this);
    grid->setHorizontalSpacing(TwipsToPixels(200, this));
    // The framed picture spans rows 0 and 1, beside the title and summary, and stays at their top.
    grid->addWidget(line1, 0, 0, 2, 1, Qt::AlignTop);
    grid->addWidget(lblTitle, 0, 1);
    grid->addWidget(lblVersion, 1, 1, Qt::AlignTop);
    // The rule and the disclaimer below it span both columns.
    grid->addWidget(line2, 2, 0, 1, 2);
    grid->addWidget(lblDisclaimer, 3, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    grid->addLayout(buttons, 4, 0, 1, 2);
    // Column 1 takes any extra width, so the picture column stays as narrow as the frame.
    grid->setColumnStretch(1, 1);

    // The box takes the size its texts need; the notices wrap at a comfortable width.
    const int textWidth = TwipsToPixels(5000, this);
    // If 5000 twips come to 333 pixels, the summary wraps at no less than 249 pixels (333*3/4 in
    // integers) and the disclaimer at 333.
    lblVersion->setMinimumWidth(textWidth * 3 / 4);
    lblDisclaimer->setMinimumWidth(textWidth);
    // The window's size follows the layout's size hint, so the user cannot resize it and it grows
    // to fit longer translated texts.
    grid->setSizeConstraint(QLayout::SetFixedSize);
    // Focus starts on the only button.
    cmdOK->setFocus();
}

void frmAbout::closeEvent(QCloseEvent* event)
{
    // The event is accepted every time, so nothing in this window refuses to close. closed
    // follows, for the caller that disabled itself while the box was open.
    event->accept();
    emit closed();
}
