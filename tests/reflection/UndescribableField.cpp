// Compiled by the test suite only to see it refused; each case declares one bad field.
#include <list>

#include "reflection/Reflection.h"

enum class Plain { A };

struct Undeclared {
    int x = 0;
};

struct Document {
    REFLECTION_STRUCT(Document);
#if defined(POINTER_FIELD)
    REFLECTION_FIELD(pointer, int*);
#elif defined(UNNAMED_ENUM_FIELD)
    REFLECTION_FIELD(plain, Plain);
#elif defined(UNDECLARED_STRUCT_FIELD)
    REFLECTION_FIELD(items, std::list<Undeclared>);
#endif
};

int main() { Document document; }
