/*
 * Ends a dying screen's observations before the base destructors run.
 */
#include "app/screens/AdDisplayerController.h"

AdDisplayerController::~AdDisplayerController() { stopObserving(); }
