#include "core/ClassBuilder.h"

// Never called: a call stands where a table that outgrows its room stops being
// constant, so that the compiler names the fault there.
void TClassBuilderBase::TooManyProperties() {}
void TClassBuilderBase::NameTooLong() {}
void TClassBuilderBase::TooManyNames() {}
void TClassBuilderBase::TooManyMethods() {}
