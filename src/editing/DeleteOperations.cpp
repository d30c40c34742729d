#include "editing/DeleteOperations.h"

#include "common/Session.h"

Message SelectCategoryMessage()
{
    return {};
}

Question DeleteCategoryQuestion(const QString&)
{
    return {};
}

Outcome DeleteCategory(const Session&, const QString&)
{
    return Outcome::done();
}

Message SelectAccountMessage()
{
    return {};
}

Question DeleteAccountQuestion(const QString&)
{
    return {};
}

Outcome DeleteAccount(const Session&, const QString&, const QString&)
{
    return Outcome::done();
}
