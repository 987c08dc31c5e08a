#pragma once
// The chart kit: everything a form definition needs.

#include "RtAxis.h"
#include "RtChartTypes.h"
#include "RtDoubleVector.h"
#include "RtGraph2D.h"
#include "RtGraphSettingsTool.h"
#include "RtPointSeries.h"
#include "RtUndoStack.h"
