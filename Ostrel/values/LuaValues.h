#pragma once

// Everything of the value bridge: kinds, the machine interface, erased values, the standard conversions,
// option sets, errors, member tables, boxes and the member builder. Include this rather than the single
// headers, so that every conformance is declared before it is used.

#include "../members/CallableResult.h"
#include "../members/Function.h"
#include "../members/LuaArgMapping.h"
#include "../members/LuaBox.h"
#include "../members/LuaMembers.h"
#include "../members/LuaMembersBuilder.h"
#include "../members/Member.h"
#include "../members/MutableProperty.h"
#include "../members/Procedure.h"
#include "../members/PushFunction.h"
#include "../members/RawFunction.h"
#include "../members/RawProperty.h"
#include "../members/ReadOnlyProperty.h"
#include "AnyLuaValue.h"
#include "Bytes.h"
#include "Descriptions.h"
#include "Geometry.h"
#include "LuaError.h"
#include "LuaMarkers.h"
#include "LuaOptionSet.h"
#include "LuaResults.h"
#include "LuaType.h"
#include "LuaUserValue.h"
#include "LuaValue.h"
#include "LuaVirtualMachine.h"
#include "StandardValues.h"
#include "TextEncoding.h"
