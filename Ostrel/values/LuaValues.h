#pragma once

// Everything of the value bridge: kinds, the machine interface, erased values, the standard conversions,
// option sets, errors, member tables, boxes and the member builder. Include this rather than the single
// headers, so that every conformance is declared before it is used.

#include "Ostrel/members/CallableResult.h"
#include "Ostrel/members/Function.h"
#include "Ostrel/members/LuaArgMapping.h"
#include "Ostrel/members/LuaBox.h"
#include "Ostrel/members/LuaMembers.h"
#include "Ostrel/members/LuaMembersBuilder.h"
#include "Ostrel/members/Member.h"
#include "Ostrel/members/MutableProperty.h"
#include "Ostrel/members/Procedure.h"
#include "Ostrel/members/PushFunction.h"
#include "Ostrel/members/RawFunction.h"
#include "Ostrel/members/RawProperty.h"
#include "Ostrel/members/ReadOnlyProperty.h"
#include "Ostrel/values/AnyLuaValue.h"
#include "Ostrel/values/Bytes.h"
#include "Ostrel/values/Descriptions.h"
#include "Ostrel/values/Geometry.h"
#include "Ostrel/values/LuaError.h"
#include "Ostrel/values/LuaMarkers.h"
#include "Ostrel/values/LuaOptionSet.h"
#include "Ostrel/values/LuaResults.h"
#include "Ostrel/values/LuaType.h"
#include "Ostrel/values/LuaUserValue.h"
#include "Ostrel/values/LuaValue.h"
#include "Ostrel/values/LuaVirtualMachine.h"
#include "Ostrel/values/StandardValues.h"
#include "Ostrel/values/TextEncoding.h"
