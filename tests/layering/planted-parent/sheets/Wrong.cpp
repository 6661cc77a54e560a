// A file escaping its folder.
#include "../ui/Theme.h"
