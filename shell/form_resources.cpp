#include "shell/form_resources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void InitForms() { Q_INIT_RESOURCE(forms); }

namespace quarro {

void InitFormResources() {
  static const bool done = (InitForms(), true);
  (void)done;
}

}  // namespace quarro
