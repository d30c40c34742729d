#include "users/frmNewUser.h"

#include "common/FormSupport.h"
#include "common/Message.h"
#include "common/Session.h"
#include "common/StrengthMeter.h"
#include "users/UserOperations.h"

#include <QCheckBox>
#include <QLineEdit>

namespace {

enum Row { UserIdText, PasswordText, ReenterPasswordText };

} // namespace

frmNewUser::frmNewUser(Session& session, MessageService& messages, QWidget* parent)
    : UserForm(
        {QStringLiteral("frmNewUser"), QStringLiteral("New User Registration"),
            {{QStringLiteral("User Id"), QStringLiteral("UserIdText"), false},
                {QStringLiteral("Password"), QStringLiteral("PasswordText")},
                {QStringLiteral(" Re-enter Password"), QStringLiteral("ReenterPasswordText")}},
            {}, {}, {{QStringLiteral("chkProtectVault"), tr("&Protect my vault with this master password")}}},
        parent)
    , m_session(session)
    , m_messages(messages)
{
    StrengthMeter::addUnder(box(PasswordText));
}

void frmNewUser::cmdOk_Click()
{
    const Outcome outcome = [&] {
        const BusyCursor busy;
        return RegisterUser(m_session.store(), box(UserIdText)->text(), box(PasswordText)->text(),
            box(ReenterPasswordText)->text(), checkBox(0)->isChecked());
    }();
    m_messages.show(outcome.message);
    if (outcome.succeeded())
        close();
    else
        focusControl(this, outcome.focus);
}
