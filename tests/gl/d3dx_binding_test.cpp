// Binding as Direct3D 9 binds. Every fixture of tests/shaders/binding is
// judged by tovu-compile as an editor runs it, then compiled, created and
// drawn by the real device, whose registers and stages hold values that
// tell each one apart: float register cN holds (100N + 1, 100N + 2,
// 100N + 3, 100N + 4), the texture of stage N holds 1000 + N in every
// channel, texture coordinate set N holds (10N + 1, ..., 10N + 4) at every
// vertex, int register iN counts N + 2 (a loop's count is the register's
// x), bool register bN is true for odd N. What a pixel must hold is written
// in those terms ("c2.y", "s1", "t3.x", "i2", "b1"), from where Direct3D 9
// and its compiler put each input, constant and sampler.
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/gl/device_test_support.h"

namespace {

constexpr UINT kSide = 4;
constexpr DWORD kStages = 6;
constexpr UINT kFloatRegisters = 16;
constexpr int kTexcoordSets = 8;
// The FVF bits of eight sets of four floats, as Direct3D 9 documents them.
constexpr DWORD kFvfAllSetsOfFour = D3DFVF_TEXCOORDSIZE4(0) | D3DFVF_TEXCOORDSIZE4(1) | D3DFVF_TEXCOORDSIZE4(2) |
                                    D3DFVF_TEXCOORDSIZE4(3) | D3DFVF_TEXCOORDSIZE4(4) | D3DFVF_TEXCOORDSIZE4(5) |
                                    D3DFVF_TEXCOORDSIZE4(6) | D3DFVF_TEXCOORDSIZE4(7);

struct ScreenVertex {
    float x, y, z, rhw;
    float texcoord[kTexcoordSets][4];
};

struct ToolRun {
    int status = -1;
    std::string output;  // standard output and standard error
};

ToolRun runTovuCompile(const std::string& file, const char* entry) {
    std::string command = std::string(TOVU_COMPILE_TOOL) + " " + file + " " + entry + " ps_3_0 2>&1";
    ToolRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) run.output.append(chunk, got);
    int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

float registerValue(int index, int component) { return float(100 * index + component + 1); }
float stageValue(int stage) { return float(1000 + stage); }
float texcoordValue(int set, int component) { return float(10 * set + component + 1); }
// Int register iN counts a loop N + 2 times; bool register bN is true for odd N.
int loopCount(int index) { return index + 2; }
BOOL boolValue(int index) { return index % 2 ? TRUE : FALSE; }

// "c2.y", "t3.x", "s1" or a number.
float expectedValue(const std::string& term) {
    size_t dot = term.find('.');
    int component =
        dot != std::string::npos && dot + 2 == term.size() ? int(std::string("xyzw").find(term[dot + 1])) : -1;
    int index = std::atoi(term.c_str() + 1);
    if (component >= 0 && term[0] == 'c') return registerValue(index, component);
    if (component >= 0 && term[0] == 't') return texcoordValue(index, component);
    if (term[0] == 'i') return float(loopCount(index));
    if (term[0] == 'b') return boolValue(index) ? 1.0f : 0.0f;
    if (term.size() == 2 && term[0] == 's') return stageValue(term[1] - '0');
    return std::strtof(term.c_str(), nullptr);
}

struct BindingCase {
    const char* file;
    const char* pixel[4];  // what every pixel of target 0 holds
    const char* entry = "ps_main";
    DWORD flags = D3DXSHADER_OPTIMIZATION_LEVEL3 | D3DXSHADER_PREFER_FLOW_CONTROL;
};

// A fixture that the era's compiler refused: the message that tovu-compile
// writes first.
struct RefusalCase {
    const char* file;
    const char* firstLine;  // after the fixture's path
};

class BindingTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        makeTarget(kSide, kSide, D3DFMT_A32B32G32R32F, &targetTexture_, &target_);
        for (DWORD stage = 0; stage < kStages; ++stage) bindSolidTexture(stage);
        for (UINT index = 0; index < kFloatRegisters; ++index) {
            const float value[4] = {registerValue(int(index), 0), registerValue(int(index), 1),
                                    registerValue(int(index), 2), registerValue(int(index), 3)};
            ASSERT_EQ(D3D_OK, device_->SetPixelShaderConstantF(index, value, 1));
        }
        for (int index = 0; index < 16; ++index) {
            const int count[4] = {loopCount(index), 0, 1, 0};  // count, start, step
            const BOOL flag = boolValue(index);
            ASSERT_EQ(D3D_OK, device_->SetPixelShaderConstantI(UINT(index), count, 1));
            ASSERT_EQ(D3D_OK, device_->SetPixelShaderConstantB(UINT(index), &flag, 1));
        }
    }

    // A 1 x 1 texture on the stage holding stageValue(stage), written by a
    // draw so that no path of the device but the one under test is needed.
    void bindSolidTexture(DWORD stage) {
        IDirect3DTexture9* texture = nullptr;
        IDirect3DSurface9* surface = nullptr;
        makeTarget(1, 1, D3DFMT_A32B32G32R32F, &texture, &surface);
        IDirect3DPixelShader9* fill =
            pixelShader("float4 main() : COLOR { return " + std::to_string(stageValue(int(stage))) + "; }\n");
        ASSERT_NE(nullptr, fill);
        ASSERT_EQ(D3D_OK, device_->BeginScene());
        pass(surface, fill, 1, 1);
        ASSERT_EQ(D3D_OK, device_->EndScene());
        ASSERT_EQ(D3D_OK, device_->SetTexture(stage, texture));
    }

    // The fixture drawn over the whole target; its pixels.
    std::vector<float> draw(const std::string& path, const char* entry, DWORD flags) {
        ID3DXBuffer* code = nullptr;
        ID3DXBuffer* messages = nullptr;
        HRESULT compiled = D3DXCompileShaderFromFileA(path.c_str(), nullptr, nullptr, entry, "ps_3_0", flags, &code,
                                                      &messages, nullptr);
        std::string text = messages ? static_cast<const char*>(messages->GetBufferPointer()) : "";
        if (messages) messages->Release();
        EXPECT_EQ(D3D_OK, compiled) << text;
        if (FAILED(compiled) || !code) return {};
        IDirect3DPixelShader9* shader = nullptr;
        EXPECT_EQ(D3D_OK, device_->CreatePixelShader(static_cast<const DWORD*>(code->GetBufferPointer()), &shader));
        code->Release();
        if (!shader) return {};
        keep_.push_back(shader);
        EXPECT_EQ(D3D_OK, device_->BeginScene());
        EXPECT_EQ(D3D_OK, device_->SetRenderTarget(0, target_));
        EXPECT_EQ(D3D_OK, device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0));
        EXPECT_EQ(D3D_OK, device_->SetPixelShader(shader));
        drawWithEveryTexcoordSet();
        EXPECT_EQ(D3D_OK, device_->EndScene());
        return pixelsOf(target_);
    }

    // The target covered, every set of texture coordinates the same at
    // every vertex.
    void drawWithEveryTexcoordSet() {
        float edge = float(kSide) - 0.5f;
        const float corners[4][2] = {{-0.5f, -0.5f}, {edge, -0.5f}, {-0.5f, edge}, {edge, edge}};
        ScreenVertex quad[4];
        for (int v = 0; v < 4; ++v) {
            quad[v] = ScreenVertex{corners[v][0], corners[v][1], 0, 1, {}};
            for (int set = 0; set < kTexcoordSets; ++set)
                for (int c = 0; c < 4; ++c) quad[v].texcoord[set][c] = texcoordValue(set, c);
        }
        EXPECT_EQ(D3D_OK, device_->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX8 | kFvfAllSetsOfFour));
        EXPECT_EQ(D3D_OK, device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ScreenVertex)));
    }

    // A fixture of tests/shaders/binding, or of another folder of
    // tests/shaders that its name gives ("era/x.fx").
    static std::string fixturePath(const std::string& file) {
        return std::string(TOVU_SHADER_DIR) + (file.find('/') == std::string::npos ? "/binding/" : "/") + file;
    }

    void check(const BindingCase& c) {
        SCOPED_TRACE(std::string(c.file) + " " + c.entry);
        std::string path = fixturePath(c.file);
        ToolRun tool = runTovuCompile(path, c.entry);
        EXPECT_EQ(0, tool.status) << tool.output;
        std::vector<float> pixels = draw(path, c.entry, c.flags);
        ASSERT_EQ(size_t(kSide * kSide * 4), pixels.size());
        for (int channel = 0; channel < 4; ++channel) {
            float expected = expectedValue(c.pixel[channel]);
            for (UINT pixel = 0; pixel < kSide * kSide; ++pixel) {
                ASSERT_EQ(expected, pixels[pixel * 4 + channel])
                    << "channel " << channel << " of pixel " << pixel << " should hold " << c.pixel[channel];
            }
        }
    }

    void check(const RefusalCase& c) {
        SCOPED_TRACE(c.file);
        std::string path = std::string(TOVU_SHADER_DIR) + "/binding/" + c.file;
        ToolRun tool = runTovuCompile(path, "ps_main");
        EXPECT_EQ(1, tool.status) << tool.output;
        EXPECT_EQ(tool.output.substr(0, tool.output.find('\n')), path + c.firstLine);
    }

    IDirect3DTexture9* targetTexture_ = nullptr;
    IDirect3DSurface9* target_ = nullptr;
};

TEST_F(BindingTest, AnEntrysOutputsAreItsOwn) {
    const BindingCase cases[] = {
        {"outputs_of_another_function.fx", {"1", "0", "0", "1"}},
        {"output_struct.fx", {"0", "1", "0", "1"}},
    };
    for (const BindingCase& c : cases) check(c);
}

TEST_F(BindingTest, InputsTakeARegisterPerElementColumnAndMember) {
    const BindingCase cases[] = {
        {"input_array.fx", {"t1.x", "t2.y", "t3.x", "t3.y"}},
        {"input_matrix.fx", {"t4.x", "t4.w", "t5.y", "t5.w"}},
        {"input_struct.fx", {"t6.x", "t2.y", "t0.z", "t7.w"}},
        {"inputs_no_vertex_gives.fx", {"1", "0", "1", "2"}},
    };
    for (const BindingCase& c : cases) check(c);
}

TEST_F(BindingTest, IntAndBoolConstantsAreReadFromTheRegistersTheirUseNeeds) {
    const BindingCase cases[] = {
        {"int_loop_count.fx", {"i0", "i3", "0", "1"}},
        {"bool_branch.fx", {"b0", "b1", "b2", "1"}},
        {"int_and_bool_computed_with.fx", {"0.5", "1", "c2.x", "1"}},
        {"int_and_bool_parameters.fx", {"i0", "b0", "c0.x", "1"}},
    };
    for (const BindingCase& c : cases) check(c);
}

TEST_F(BindingTest, IntAndBoolRegistersHoldWhatTheLastCallSet) {
    const int count[4] = {5, 0, 1, 0};
    const BOOL on = TRUE;
    ASSERT_EQ(D3D_OK, device_->SetPixelShaderConstantI(0, count, 1));
    ASSERT_EQ(D3D_OK, device_->SetPixelShaderConstantB(2, &on, 1));
    std::string path = std::string(TOVU_SHADER_DIR) + "/binding/int_loop_count.fx";
    std::vector<float> pixels = draw(path, "ps_main", D3DXSHADER_PREFER_FLOW_CONTROL);
    ASSERT_FALSE(pixels.empty());
    EXPECT_EQ(5.0f, pixels[0]);
    pixels = draw(std::string(TOVU_SHADER_DIR) + "/binding/bool_branch.fx", "ps_main", D3DXSHADER_PREFER_FLOW_CONTROL);
    ASSERT_FALSE(pixels.empty());
    EXPECT_EQ(1.0f, pixels[2]);
    int readCount[4] = {};
    BOOL readFlags[3] = {};
    ASSERT_EQ(D3D_OK, device_->GetPixelShaderConstantI(0, readCount, 1));
    ASSERT_EQ(D3D_OK, device_->GetPixelShaderConstantB(0, readFlags, 3));
    EXPECT_EQ(5, readCount[0]);
    EXPECT_EQ(FALSE, readFlags[0]);
    EXPECT_EQ(TRUE, readFlags[1]);
    EXPECT_EQ(TRUE, readFlags[2]);
    // 16 of each: the last one is there, one past it is not.
    EXPECT_EQ(D3D_OK, device_->SetPixelShaderConstantI(15, count, 1));
    EXPECT_EQ(D3DERR_INVALIDCALL, device_->SetPixelShaderConstantI(15, count, 2));
    EXPECT_EQ(D3DERR_INVALIDCALL, device_->SetPixelShaderConstantB(16, &on, 1));
    EXPECT_EQ(D3DERR_INVALIDCALL, device_->SetPixelShaderConstantI(0, nullptr, 1));
    EXPECT_EQ(D3DERR_INVALIDCALL, device_->GetPixelShaderConstantB(0, nullptr, 1));
}

TEST_F(BindingTest, SamplersAreARegisterFileOfTheirOwn) {
    const BindingCase cases[] = {
        {"samplers_apart_from_constants.fx", {"s0", "c0.x", "0", "1"}},
        {"samplers_in_declaration_order.fx", {"s0", "s3", "s4", "s1"}},
        {"samplers_of_the_other_entry.fx", {"s0", "s0", "s0", "s0"}},
        {"samplers_of_the_other_entry.fx", {"1001", "1001", "1001", "1001"}, "ps_main_f"},
        {"globals_of_an_include.fx", {"s1", "s0", "c1.y", "c0.z"}},
        {"sampler_1d_and_cube.fx", {"s1", "0", "0", "1"}},
        {"sampler_blocks.fx", {"s2", "s0", "0", "1"}},
        {"texture_objects_through_samplers.fx", {"s0", "s3", "s3", "s0"}},
        {"texture_objects_through_samplers.fx", {"s3", "s3", "s3", "1"}, "ps_grad"},
    };
    for (const BindingCase& c : cases) check(c);
}

TEST_F(BindingTest, TheErasDialectCompilesAndBinds) {
    const BindingCase cases[] = {
        {"cg_dialect.fx", {"s3", "0", "0", "1"}},
        {"legacy_scoping.fx", {"3", "2", "2.5", "1"}},
        {"constructor_assigned.fx", {"t2.w", "t2.z", "t2.y", "t2.x"}},
        {"struct_and_array_conversions.fx", {"t1.x", "t2.y", "c0.y", "c1.x"}},
    };
    for (const BindingCase& c : cases) check(c);
}

// Files of the era that compiled on Windows, where what the compiler reads
// is what the preprocessor made of them: a block opened by one #if branch
// or another, a technique named by #ifndef, a texture declared by a macro,
// a technique in a macro of CR LF lines from an include, and effect syntax
// that binds nothing whatever it holds (asm shaders, annotations with
// braces and paths, states set by expressions).
TEST_F(BindingTest, TheProgramThePreprocessorMadeCompilesAndBinds) {
    const BindingCase cases[] = {
        {"era/cbuffer_in_untaken_branch.fx", {"t1.x", "t1.y", "t1.z", "t1.w"}},
        {"era/technique_name_by_ifndef.fx", {"t2.x", "t2.y", "0", "1"}},
        {"era/texture_by_macro.fx", {"s2", "s2", "s2", "s2"}},
        {"era/technique_by_crlf_macro.fx", {"t3.y", "t3.x", "0", "1"}},
        {"era/effect_syntax_ignored.fx", {"t4.x", "t4.y", "1", "1"}},
    };
    for (const BindingCase& c : cases) check(c);
}

// Effect files of the era as one entry point's compile reads them: the
// effect framework's objects (states, shaders held in variables and arrays,
// asm shaders, state blocks, fragments) taken and ignored as techniques
// are, names pasted and strings made by macros, notes in groups that #if
// skips.
TEST_F(BindingTest, TheErasEffectFilesCompileAndBind) {
    const BindingCase cases[] = {
        {"era/effect_state_objects.fx", {"s0", "t1.x", "t1.y", "1"}},
        {"era/effect_shader_objects.fx", {"t1.x", "t1.y", "c0.x", "c0.y"}, "PSBasic"},
        {"era/macro_stringized_and_pasted.fx", {"s1", "s2", "c0.x", "1"}},
        {"era/notes_in_a_skipped_group.fx", {"t1.y", "t1.x", "0", "1"}},
    };
    for (const BindingCase& c : cases) check(c);
}

// Faults of the same files beyond the preprocessor: a static global set by
// a call (a false recursion when the function was defined just before it, a
// crash with an uncalled function in between), VPOS declared `in`, the
// centroid modifier of a semantic, arrays of constants read whole (which
// the translation refused).
TEST_F(BindingTest, FaultsOfTheErasFilesBeyondThePreprocessor) {
    const BindingCase cases[] = {
        {"era/static_global_from_the_function_before.fx", {"0.25", "0.25", "0.25", "1"}},
        // t0 holds (1, 2, 3, 4): (1, 2, 1) halved.
        {"era/static_global_from_a_function.fx", {"0.5", "1", "0.5", "1"}},
        {"era/vpos_declared_in.fx", {"t1.x", "t1.y", "0", "1"}},
        {"era/centroid_semantic.fx", {"t5.x", "t5.y", "t6.x", "t6.y"}},
        // Arrays of constants read whole: an element a register, a Light
        // three (c0 to c2, c3 to c5).
        {"era/uniform_array_parameter.fx", {"c0.x", "c1.x", "c2.x", "c3.x"}},
        {"era/constant_array_passed_whole.fx", {"c1.x", "c1.y", "c1.z", "c1.w"}},
        {"era/constant_struct_with_array_copied.fx", {"c5.x", "c5.y", "c5.z", "c5.w"}},
    };
    for (const BindingCase& c : cases) check(c);
}

// Tests on Windows show that a function may be declared before its body,
// the entry point too, and that only the body's semantics count.
TEST_F(BindingTest, FunctionsDeclaredBeforeTheirBodies) {
    const BindingCase cases[] = {
        {"entry_declared_before_its_body.fx", {"t1.y", "t1.x", "t2.z", "1"}},
        {"entry_semantics_of_its_body.fx", {"t3.w", "t3.z", "t3.y", "t3.x"}},
    };
    for (const BindingCase& c : cases) check(c);
}

TEST_F(BindingTest, WhatTheErasCompilerRefusedIsRefusedAtItsDeclaration) {
    const RefusalCase refusals[] = {
        {"input_semantic_misspelt.fx",
         "(2,28): error X4502: invalid ps_3_0 input semantic 'TEXCORD0': an input is one of COLORn, TEXCOORDn, VPOS, "
         "VFACE, FOG, PSIZE or the other vertex data usages (NORMALn, TANGENTn, ...), n from 0 to 15"},
        {"register_type_invalid.fx",
         "(2,24): error X3530: invalid register 'x0': a register is b, c, i or s and its number, as in "
         "register(c0)"},
        {"matrix_packing_twice.fx",
         "(3,9): error X9000: 'RowMatrix' is packed by its typedef already; 'column_major' cannot pack it again"},
        {"output_semantic_unknown.fx",
         "(2,58): error X9000: output semantic 'NORMAL1' is not a render target (COLOR0 to COLOR3) or DEPTH"},
        {"entry_semantics_only_declared.fx",
         "(2,23): error X3502: 'ps_main': input parameter 'uv' missing semantics; only its body's semantics "
         "count, not those of its declaration (line 1)"},
        // The era's compiler's words, as its output in public logs shows them.
        {"registers_named_twice.fx",
         "(3,7): error X4500: overlapping register semantics not yet implemented 'c2': 'Gain' is given register c2, "
         "which 'Tint' holds already"},
        {"sampler_registers_named_twice.fx",
         "(3,11): error X4500: overlapping register semantics not yet implemented 's1': 'Detail' is given register "
         "s1, which 'Base' holds already"},
    };
    for (const RefusalCase& c : refusals) check(c);
}

TEST_F(BindingTest, FloatConstantsArePlacedAsTheErasCompilerPlacesThem) {
    const BindingCase cases[] = {
        {"constants_by_used_size.fx", {"c0.x", "c4.y", "c1.z", "c2.w"}},
        {"constants_unused_and_reserved.fx", {"c4.x", "c4.y", "c4.z", "c4.w"}},
        {"constants_tie_in_declaration_order.fx", {"c2.x", "c1.y", "c0.z", "1"}},
        {"constants_used_size.fx", {"c5.x", "c0.y", "c6.z", "1"}},
        {"constant_struct.fx", {"c2.y", "c3.x", "c6.x", "c7.x"}},
        {"constant_struct_of_ints_and_bools.fx", {"c2.x", "1", "c4.x", "c5.y"}},
        {"constant_struct_with_an_int_matrix.fx", {"c2.x", "c3.x", "c2.y", "c3.y"}},
        {"registers_named_twice_read_once.fx", {"c3.x", "c4.y", "c5.z", "1"}},
        {"register_expressions.fx", {"c0.x", "c1.y", "c2.z", "c3.w"}},
        {"register_expressions.fx", {"c5.x", "c1.y", "0", "1"}, "ps_more"},
        {"constant_matrix_packing.fx", {"c3.w", "c2.x", "c7.y", "c5.x"}},
        {"matrix_packing_pragma.fx", {"c5.y", "c7.w", "c10.x", "c2.x"}},
        {"matrix_packing_flag.fx", {"c5.y", "c3.x", "c7.w", "c6.x"}, "ps_main", D3DXSHADER_PACKMATRIX_ROWMAJOR},
        {"const_without_initializer.fx", {"c3.x", "c3.y", "c0.x", "1"}},
        {"constant_buffer.fx", {"c7.w", "c3.x", "c6.z", "c9.y"}},
        {"constant_buffer_declaring_a_struct.fx", {"c2.x", "c3.x", "c2.y", "c3.y"}},
    };
    for (const BindingCase& c : cases) check(c);
}

// Each register of a matrix holds a column (column_major) or a row
// (row_major); mul(v, M) with a float3 v reads three rows, the first three
// registers of a row_major M and every register of a column_major one once
// it has four columns, as the matrix instructions document (m3x3 reads three
// consecutive registers, m3x4 four).
TEST_F(BindingTest, AMatrixReadInPartTakesTheRegistersUpToTheLastOneRead) {
    const BindingCase cases[] = {
        {"matrix_read_in_part.fx", {"c0.z", "c2.z", "c3.x", "c3.w"}, "columns_cast"},
        {"matrix_read_in_part.fx", {"c0.z", "c1.z", "c2.x", "c2.y"}, "columns_swizzle"},
        {"matrix_read_in_part.fx", {"c0.z", "c3.z", "c4.x", "c4.y"}, "columns_cast_3x4"},
        {"matrix_read_in_part.fx", {"c2.y", "c4.x", "c4.y", "c4.z"}, "columns_times_vector"},
        {"matrix_read_in_part.fx", {"c0.z", "c4.x", "c4.y", "c4.z"}, "columns_component_by_variable"},
        {"matrix_read_in_part.fx", {"c2.x", "c2.z", "c3.x", "c3.w"}, "rows_cast"},
        {"matrix_read_in_part.fx", {"c2.x", "c2.y", "c4.x", "c4.y"}, "rows_swizzle"},
        {"matrix_read_in_part.fx", {"c2.x", "c2.w", "c3.x", "c3.y"}, "rows_cast_3x4"},
        {"matrix_read_in_part.fx", {"c1.z", "c2.x", "c2.y", "c2.z"}, "rows_times_vector"},
        {"matrix_read_in_part.fx", {"c4.z", "c6.z", "c7.x", "c7.w"}, "array_element_cast"},
    };
    for (const BindingCase& c : cases) check(c);
}

}  // namespace
