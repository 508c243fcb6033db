#pragma once
// The kind of a JSON tree node; the numbers are part of the tree's contract.

enum JsonKind {
    JsonKindString = 0,
    JsonKindNumber = 1,
    JsonKindObject = 2,
    JsonKindArray = 3,
    JsonKindTrue = 4,
    JsonKindFalse = 5,
    JsonKindNull = 6,
};
