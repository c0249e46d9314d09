/*
 * Calls stopObserving() on destruction, so observing ends with the controller.
 */
#include "app/AdDisplayerController.h"

AdDisplayerController::~AdDisplayerController() { stopObserving(); }
