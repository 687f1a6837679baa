// What a unit test scripts and inspects of the fake Direct3D 9 and
// D3DX9. Every call goes into the trace of fake/trace.h; creations and
// other calls are made to fail through call_script.h by their method name
// ("CreateTexture", "BeginScene", "D3DXCreateTextureShader", ...).
#pragma once

#include <string>
#include <vector>

#include "gfx/d3d9.h"
#include "gfx/d3dx9.h"

// Destroys every recorded object and forgets every script.
void resetFakeDirect3D();

// Objects that still hold references of the program's (the device's own
// references to bound objects do not count), as "texture2 (1)".
std::vector<std::string> unreleasedObjects();
// Calls that Direct3D would not survive: a release too many, a call on a
// released object, code from a released buffer.
std::vector<std::string> recordingFaults();
void clearRecordingFaults();

// Every later compile of entryPoint returns result and, when messages is not
// null, a message buffer with that text. A failed compile hands out no byte
// code. Unscripted compiles succeed without messages.
void scriptCompile(const std::string& entryPoint, HRESULT result, const char* messages = nullptr);

// The state of the last device made, read without tracing.
IDirect3DDevice9* recordedDevice();
IDirect3DBaseTexture9* recordedBoundTexture(DWORD stage);
DWORD recordedSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type);
IDirect3DSurface9* recordedRenderTarget();
IDirect3DPixelShader9* recordedPixelShader();
IDirect3DSurface9* recordedBackBuffer();
const D3DPRESENT_PARAMETERS* recordedPresentParametersAddress();
// The registers of the last SetPixelShaderConstantF, four floats each, and
// the vertices of the last DrawPrimitiveUP, as floats.
std::vector<float> recordedConstantUpload();
std::vector<float> recordedDrawVertices();

struct RecordedTextureDesc {
    UINT width, height, depth, levels;
    DWORD usage;
    D3DFORMAT format;
    D3DPOOL pool;
};
RecordedTextureDesc recordedTextureDesc(IDirect3DBaseTexture9* texture);
// What D3DXFillTexture stored at texel (x, y) of level 0, and how many times
// the fills called back into the program for this texture.
D3DXVECTOR4 recordedTexel(IDirect3DTexture9* texture, UINT x, UINT y);
int recordedFillCalls(IDirect3DTexture9* texture);
// "ps_main/ps_3_0": the compile that a shader object was made from.
std::string recordedShaderSource(IUnknown* shader);
ULONG recordedReferenceCount(IUnknown* object);
