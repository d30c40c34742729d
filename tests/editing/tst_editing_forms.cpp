#include "EditingFixture.h"
int main()
{
    return 0;
}
