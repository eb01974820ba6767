/* Uses the header zltlang_add_catalogue writes: it builds only when the
   catalogue target gives the header's directory and makes it first. */
#include "texts.h"

int main(void) { return TEXT_102 == 102 ? 0 : 1; }
