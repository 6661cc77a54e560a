// A model file reaching up into the views.
#include "ui/look/Theme.h"
