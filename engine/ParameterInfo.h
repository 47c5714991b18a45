#pragma once

// One constant row of a parameter table: the engine's 200 rows and each
// effect's rows share this type.
struct ParameterInfo
{
    const char* displayName;
    const char* identifier; // also the XML element name of the value
    const char* unit;       // empty text when there is none
    int type;               // 0 continuous, 1 on/off, 2 choice, 3 cents, 4 integer
    float minimum;
    float maximum;
    float defaultValue;
    float step;             // nominal resolution; unused by engine and host
};
