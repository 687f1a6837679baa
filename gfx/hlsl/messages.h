// Compiler messages as data with positions, and the one text form they take
// in a message buffer, one per line:
//     main.fx(12,9): error X3004: undeclared identifier 'fog'
// the form of the era's compiler, which the MSVC-style parsers of editors
// read (Vim, Emacs, VS Code's $msCompile). The line and column count from 1;
// the column is the byte of the line where the token the message is about
// starts, a tab counting as one.
#pragma once

#include <string>
#include <vector>

// The era's compiler's codes for the faults it names (its public logs show
// them: "error X3004: undeclared identifier 'fog'"), and one of tovu's own
// for everything else.
enum class MessageCode : int {
    failedToOpenFile = 1507,       // failed to open source file: 'x.fxh'
    syntaxError = 3000,            // syntax error: unexpected token 'return'; unrecognized identifier 'float5'
    redefinition = 3003,           // redefinition of 'a'
    undeclaredIdentifier = 3004,   // undeclared identifier 'fog'
    literalInitialValue = 3011,    // 'b': initial value must be a literal expression
    missingInitialValue = 3012,    // 'c': missing initial value
    noMatchingFunction = 3013,     // 'length': no matching 2 parameter intrinsic function
    constructorArguments = 3014,   // incorrect number of arguments to numeric-type constructor
    cannotConvert = 3017,          // cannot implicitly convert from 'float2' to 'float4x4'
    invalidSubscript = 3018,       // invalid subscript 'z'
    typeMismatch = 3020,           // type mismatch
    constObject = 3025,            // l-value specifies const object
    literalArrayDimension = 3058,  // array dimensions must be literal scalar expressions
    arrayDimension = 3059,         // array dimension must be between 1 and 65536
    ambiguousCall = 3067,          // 'f': ambiguous function call
    voidReturnsAValue = 3079,      // 'f': void functions cannot return a value
    missingReturn = 3080,          // 'f': function must return a value
    lossOfData = 3205,             // conversion from larger type to smaller, possible loss of data
    implicitTruncation = 3206,     // implicit truncation of vector type
    notIndexable = 3121,           // array, matrix, vector, or indexable object type expected in index expression
    recursion = 3500,              // 'f': recursive functions not allowed
    notAllPathsReturn = 3507,      // 'main': Not all control paths return a value
    entryPointNotFound = 3501,     // 'ps_mian': entrypoint not found
    noInputSemantic = 3502,        // 'ps_main': input parameter 'uv' missing semantics
    noResultSemantic = 3503,       // 'ps_main': function return value missing semantics
    indexOutOfBounds = 3504,       // array index out of bounds
    unableToUnroll = 3511,         // unable to unroll loop, loop does not appear to terminate in a timely manner
    loopAndUnroll = 3524,          // can't use loop and unroll attributes together
    invalidRegister = 3530,        // register(x0): no such register type
    caseWithoutBreak = 3533,       // non-empty case statements must have break or return
    bitwiseOnLegacyTarget = 3535,  // Bitwise operations not supported on legacy targets.
    fallThrough = 3537,            // Fall-throughs in switch statements are not allowed.
    continueInSwitch = 3708,       // continue cannot be used in a switch
    uninitialized = 4000,          // use of potentially uninitialized variable
    overlappingRegisters = 4500,   // overlapping register semantics not yet implemented 's4'
    invalidInputSemantic = 4502,   // invalid ps_3_0 input semantic 'TEXCORD0'
    cannotMapExpression = 4532,    // cannot map expression to tx_1_0 instruction set
    tovu = 9000,                   // tovu's own: what the era's compiler had no code for
};

struct CompileMessage {
    std::string file;
    int line = 1;
    int column = 1;
    bool warning = false;
    MessageCode code = MessageCode::tovu;
    std::string text;
};

struct CompileMessages {
    std::vector<CompileMessage> items;

    void error(const std::string& file, int line, int column, MessageCode code, const std::string& text);
    void warning(const std::string& file, int line, int column, MessageCode code, const std::string& text);
    // tovu's own code.
    void error(const std::string& file, int line, int column, const std::string& text);
    void warning(const std::string& file, int line, int column, const std::string& text);
    bool hasError() const;
};

// "X3004"
std::string messageCodeName(MessageCode code);

// Every message on its own line, each ended by '\n'; "" when there are none.
std::string formatCompileMessages(const CompileMessages& messages);
