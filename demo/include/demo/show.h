// The show: the scenes that the demo plays between its start-up and its shutdown.
#pragma once

namespace demo {

void PlayShow();

}  // namespace demo
