// How the terms of a name criterion are joined.
#pragma once

enum class BooleanOperator { and_, or_ };
