#pragma once
// Decoded form of an HDMV navigation command: the plain record that the tracer executes and the
// command editors edit, with the operation codes, forms, layouts and operand kinds it uses.
#include <cstdint>

// Valid operations: the opcode word with the immediate flags cleared.
enum TMDOperation : uint32_t {
    TMDOperationNop = 0x00000000,
    TMDOperationBreak = 0x00020000,
    TMDOperationResume = 0x01040000,
    TMDOperationTerminatePlaylist = 0x02030000,
    TMDOperationPopupMenuOff = 0x11000007,
    TMDOperationStillOn = 0x11000008,
    TMDOperationStillOff = 0x11000009,
    TMDOperationGoTo = 0x20010000,
    TMDOperationJumpObject = 0x21000000,
    TMDOperationJumpTitle = 0x21010000,
    TMDOperationCallObject = 0x21020000,
    TMDOperationCallTitle = 0x21030000,
    TMDOperationPlayPlaylist = 0x22000000,
    TMDOperationEnableButton = 0x31000004,
    TMDOperationDisableButton = 0x31000005,
    TMDOperationPlayPlaylistPlayitem = 0x42010000,
    TMDOperationPlayPlaylistPlaymark = 0x42020000,
    TMDOperationLinkPlayitem = 0x22040000,
    TMDOperationLinkPlaymark = 0x22050000,
    TMDOperationSetNavigationTimer = 0x51000002,
    TMDOperationSwap = 0x50000002,
    TMDOperationMove = 0x50000001,
    TMDOperationAdd = 0x50000003,
    TMDOperationSub = 0x50000004,
    TMDOperationMul = 0x50000005,
    TMDOperationDiv = 0x50000006,
    TMDOperationMod = 0x50000007,
    TMDOperationRnd = 0x50000008,
    TMDOperationAnd = 0x50000009,
    TMDOperationOr = 0x5000000A,
    TMDOperationXor = 0x5000000B,
    TMDOperationBitSet = 0x5000000C,
    TMDOperationBitClear = 0x5000000D,
    TMDOperationShiftLeft = 0x5000000E,
    TMDOperationShiftRight = 0x5000000F,
    TMDOperationCompareBC = 0x48000100,
    TMDOperationCompareEQ = 0x48000200,
    TMDOperationCompareNE = 0x48000300,
    TMDOperationCompareGE = 0x48000400,
    TMDOperationCompareGT = 0x48000500,
    TMDOperationCompareLE = 0x48000600,
    TMDOperationCompareLT = 0x48000700,
    TMDOperationSetButtonPage = 0x51000003,
    TMDOperationSetStream = 0x51000001,
    TMDOperationSetSecondaryStream = 0x51000006,
    // Named in the text tables only; not valid commands.
    TMDOperationReserved1 = 0x11000010,
    TMDOperationReserved2 = 0x11000011,
    // Family of every invalid command.
    TMDOperationInvalid = 0x80000000,
};

// Description forms (`operandsType`).
enum TMDCommandForm : uint32_t {
    TMDFormNoOperands = 0,
    TMDFormBranch1 = 1,
    TMDFormBranch2 = 2,
    TMDFormSwap = 3,
    TMDFormSet = 4,
    TMDFormCompare = 5,
    TMDFormSetButtonPage = 6,
    TMDFormSetStream = 7,
    TMDFormSetSecondaryStream = 8,
    TMDFormInvalid = 9,
};

// Operand layouts (`structureType`): which member of the operand union is in use.
enum TMDCommandLayout : uint32_t {
    TMDLayoutNone = 0,
    TMDLayoutSingle = 1,
    TMDLayoutDual = 2,
    TMDLayoutButtonPage = 3,
    TMDLayoutPrimaryStream = 4,
    TMDLayoutSecondaryStream = 5,
};

// Operand kinds.
enum TMDOperandType : uint32_t {
    TMDOperandGPR = 0,
    TMDOperandImmediate = 1,
    TMDOperandPSR = 2,
    TMDOperandRaw = 3,
};

struct TMDCommandInfoStruct {
    uint32_t primaryOperation;
    uint32_t operandsType;
    uint32_t structureType;
};

struct TMDCommand1OperandStruct {
    int32_t operand1;
    uint32_t operand1Type;
};

struct TMDCommand2OperandStruct {
    int32_t operand1;
    uint32_t operand1Type;
    int32_t operand2;
    uint32_t operand2Type;
};

struct TMDCommandButtonPageStruct {
    int32_t buttonID;
    uint32_t isImmediateButton;
    int32_t pageID;
    uint32_t isImmediatePage;
    int32_t filler1;
    int32_t filler2;
    uint8_t shouldSetButton;
    uint8_t shouldSetPage;
    uint8_t filler3;
    uint8_t filler4;
    uint8_t areEffectsOff;
};

struct TMDCommandPrimaryStreamStruct {
    int32_t audioStreamID;
    uint32_t isImmediateAudioSubtitle;
    int32_t igStreamID;
    uint32_t isImmediateIGAngle;
    int32_t subtitleStreamID;
    int32_t angleID;
    uint8_t shouldSetAudio;
    uint8_t shouldSetIG;
    uint8_t shouldSetSubtitle;
    uint8_t shouldSetAngle;
    uint8_t shouldDisplaySubtitle;
};

struct TMDCommandSecondaryStreamStruct {
    int32_t videoStreamID;
    uint32_t isImmediateVideo;
    int32_t audioStreamID;
    uint32_t isImmediateAudioSubtitle;
    int32_t videoSize;
    int32_t subtitleStreamID;
    uint8_t shouldSetVideo;
    uint8_t shouldSetAudio;
    uint8_t shouldSetVideoSize;
    uint8_t shouldSetSubtitle;
    uint8_t shouldDisplayVideo;
    uint8_t shouldDisplayAudio;
    uint8_t shouldDisplaySubtitle;
    uint8_t isSubtitleValid;
};

// The five operand records share one place: operand1/operand1Type/operand2/operand2Type of the dual
// record overlay the first four words of the button and stream records.
union TMDCommandOperands {
    TMDCommand1OperandStruct single;
    TMDCommand2OperandStruct dual;
    TMDCommandButtonPageStruct button;
    TMDCommandPrimaryStreamStruct primary;
    TMDCommandSecondaryStreamStruct secondary;
};

struct TMDCommandStruct {
    uint32_t operation;
    TMDCommandInfoStruct info;
    TMDCommandOperands operands;
};
