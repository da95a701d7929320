#include "demo/show.h"

namespace demo {

void PlayShow() {
  // The scenes are drawn here.
}

}  // namespace demo
