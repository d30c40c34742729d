/*
 * Builds the shared parts of the user forms: a link-styled label that emits clicked, password
 * boxes that echo "*", a grid of captioned line edits, and an Ok/Cancel row. UserForm puts these
 * together from a UserFormLayout into a window that is deleted when it closes. Paragraphs and
 * cautions above decide whether the grid is centred and whether the form keeps a fixed size. Ok
 * runs cmdOk_Click, Cancel closes the form, and closeOrFocus either closes it or moves focus, by
 * the outcome, to the control it names.
 */
#include "users/UserFormSupport.h"

#include "common/FormSupport.h"
#include "common/WorkerTask.h"

#include <QGridLayout>
#include <QHBoxLayout>

#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleOptionFocusRect>
#include <QVBoxLayout>

namespace {

// The password character comes from the style; this one asks for "*" whatever the platform's style.
class StarPasswordStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
        QStyleHintReturn* returnData) const override
    {
        // Only the password character is overridden; every other hint still comes from the
        // underlying style.
        if (hint == SH_LineEdit_PasswordCharacter)
            return u'*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

ClickableLabel::ClickableLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setTextFormat(Qt::PlainText);
    // The link colour is copied into WindowText, so the plain text is drawn in the palette's link
    // colour.
    QPalette linkColours = palette();
    linkColours.setColor(QPalette::WindowText, linkColours.color(QPalette::Link));
    setPalette(linkColours);
    setContentsMargins(2, 2, 2, 2);
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // The click counts only when the release is still inside the label, so pressing and dragging
    // off it cancels, as on a button; any other release goes to QLabel.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit clicked();
        return;
    }
    QLabel::mouseReleaseEvent(event);
}

void ClickableLabel::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit clicked();
        return;
    default:
        // Other keys go to QLabel, so Tab and the rest behave as usual.
        QLabel::keyPressEvent(event);
    }
}

// A focus rectangle shows where the keyboard is, as on a button.
void ClickableLabel::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    QStyleOptionFocusRect option;
    option.initFrom(this);
    // The focus frame is given the window colour as its background, for styles that draw it
    // against the background.
    option.backgroundColor = palette().color(QPalette::Window);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

QString NoRecoveryText()
{
    return QObject::tr("If you forget your master password, nothing can recover the records of a protected "
                       "vault: not the program, not another user, not anyone who has the files.");
}

void showAsStars(QLineEdit* box)
{
    // Each box gets its own style, parented to the box, so it is deleted with the box.
    auto* style = new StarPasswordStyle;
    style->setParent(box);
    box->setStyle(style);
    box->setEchoMode(QLineEdit::Password);
}

QGridLayout* labelledBoxes(QWidget* form, const QList<LabelledBox>& rows, QList<QLineEdit*>* boxes)
{
    auto* grid = new QGridLayout;
    for (int i = 0; i < rows.size(); ++i) {
        auto* label = new QLabel(rows[i].caption, form);
        // Labels are named by row index: lblLabels_0, lblLabels_1, and so on.
        label->setObjectName(QStringLiteral("lblLabels_%1").arg(i));
        auto* box = new QLineEdit(form);
        box->setObjectName(rows[i].name);
        if (rows[i].masked)
            showAsStars(box);
        labelFor(label, box);
        grid->addWidget(label, i, 0);
        grid->addWidget(box, i, 1);
        boxes->append(box);
    }
    grid->setColumnMinimumWidth(1, TwipsToPixels(2800, form));
    return grid;
}

// Ok is the default button, so Return in a box presses it; both buttons are auto-default, so
// whichever one has focus takes Return instead.
QHBoxLayout* okCancelButtons(QWidget* form, QPushButton** ok, QPushButton** cancel)
{
    *ok = new QPushButton(QStringLiteral("&Ok"), form);
    (*ok)->setObjectName(QStringLiteral("cmdOk"));
    (*ok)->setAutoDefault(true);
    (*ok)->setDefault(true);
    *cancel = new QPushButton(QStringLiteral("&Cancel"), form);
    (*cancel)->setObjectName(QStringLiteral("cmdCancel"));
    (*cancel)->setAutoDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(*ok);
    buttons->addWidget(*cancel);
    return buttons;
}

UserForm::UserForm(const UserFormLayout& layout, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_work(new WorkerTask(this))
{
    setObjectName(layout.objectName);
    // Closing deletes the form, so nothing may use it after closed is emitted.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(layout.title);

    QGridLayout* grid = labelledBoxes(this, layout.rows, &m_boxes);
    for (const auto& [name, caption] : layout.checkBoxes) {
        auto* check = new QCheckBox(caption, this);
        check->setObjectName(name);
        // The "&" mnemonic marker is left out of the accessible name: "&Show" becomes "Show".
        check->setAccessibleName(QString(caption).remove(QLatin1Char('&')).trimmed());
        // Each check box takes a new row below the boxes, spanning both columns.
        grid->addWidget(check, grid->rowCount(), 0, 1, 2);
        m_checkBoxes.append(check);
    }
    QHBoxLayout* buttons = okCancelButtons(this, &m_ok, &m_cancel);

    auto* column = new QVBoxLayout(this);
    const int margin = TwipsToPixels(240, this);
    column->setContentsMargins(margin, margin, margin, margin);
    // Caution text above switches to a centred layout: stretches on both sides of the grid, and
    // one after the buttons so the row is centred too.
    const bool centred = !layout.cautionAbove.isEmpty();
    for (const auto& [name, text] : layout.textAbove) {
        auto* paragraph = new QLabel(text, this);
        paragraph->setObjectName(name);
        paragraph->setWordWrap(true);
        paragraph->setTextFormat(Qt::PlainText);
        // Wide enough that a paragraph reads as lines, not as a narrow column.
        paragraph->setMinimumWidth(TwipsToPixels(6000, this));
        column->addWidget(paragraph);
        column->addSpacing(TwipsToPixels(60, this));
    }
    // One more gap after the last paragraph, so the text ends with twice the spacing between
    // paragraphs.
    if (!layout.textAbove.isEmpty())
        column->addSpacing(TwipsToPixels(60, this));
    for (const auto& [name, text] : layout.cautionAbove) {
        auto* caution = new QLabel(text, this);
        caution->setObjectName(name);
        column->addWidget(caution);
    }
    if (centred) {
        column->addSpacing(TwipsToPixels(240, this));
        auto* boxRow = new QHBoxLayout;
        boxRow->addStretch();
        boxRow->addLayout(grid);
        boxRow->addStretch();
        column->addLayout(boxRow);
        buttons->addStretch();
    } else {
        column->addLayout(grid);
    }
    column->addSpacing(TwipsToPixels(120, this));
    column->addLayout(buttons);
    // A caution below word-wraps, so the form stays resizable with it; fixed size applies only
    // when neither it nor text above is present.
    if (const auto& [name, text] = layout.cautionBelow; !text.isEmpty()) {
        auto* caution = new QLabel(text, this);
        caution->setObjectName(name);
        caution->setWordWrap(true);
        column->addSpacing(TwipsToPixels(120, this));
        column->addWidget(caution);
    } else if (layout.textAbove.isEmpty()) {
        // Without wrapped text the rows decide the size, and the form keeps it.
        column->setSizeConstraint(QLayout::SetFixedSize);
    }

    QWidget* previous = nullptr;
    // Tab order runs through the boxes, then the check boxes, then Ok and Cancel, each chained to
    // the one before.
    for (QWidget* next : QList<QWidget*>(m_boxes.cbegin(), m_boxes.cend())
            + QList<QWidget*>(m_checkBoxes.cbegin(), m_checkBoxes.cend())
            + QList<QWidget*> {m_ok, m_cancel}) {
        if (previous)
            setTabOrder(previous, next);
        previous = next;
    }
    if (!m_boxes.isEmpty())
        m_boxes.front()->setFocus();

    connect(m_ok, &QPushButton::clicked, this, [this] { cmdOk_Click(); });
    connect(m_cancel, &QPushButton::clicked, this, &QWidget::close);
}

UserForm::~UserForm() = default;

void UserForm::clearPasswords()
{
    // Every box not in Normal echo mode is cleared, which covers each masked box.
    for (QLineEdit* box : std::as_const(m_boxes)) {
        if (box->echoMode() != QLineEdit::Normal)
            box->clear();
    }
}

void UserForm::closeEvent(QCloseEvent* event)
{
    // closed is emitted only when the close is accepted; an ignored close leaves the form open and
    // silent.
    QWidget::closeEvent(event);
    if (event->isAccepted())
        emit closed();
}

void UserForm::keyPressEvent(QKeyEvent* event)
{
    if (!pressFormButton(event, m_ok, m_cancel))
        QWidget::keyPressEvent(event);
}

void UserForm::closeOrFocus(const Outcome& outcome)
{
    // On success the form closes, which deletes it; otherwise focus goes to the control the
    // outcome names.
    if (outcome.succeeded())
        close();
    else
        focusControl(this, outcome.focus);
}
