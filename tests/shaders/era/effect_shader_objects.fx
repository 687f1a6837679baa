// Shaders held by the effect's own objects, as stock effects of the era hold
// them: arrays of compiled shaders picked by an index, an asm vertex shader,
// a state block, shader fragments.
float4 DiffuseColor;

float4 VSBasic(float4 p : POSITION) : POSITION { return p; }
float4 PSBasic(float2 uv : TEXCOORD1) : COLOR0 { return float4(uv, DiffuseColor.xy); }
float4 PSOther(float2 uv : TEXCOORD1) : COLOR0 { return 1 - uv.xyxy; }

int ShaderIndex = 0;
VertexShader VSArray[1] = { compile vs_2_0 VSBasic() };
PixelShader PSArray[2] = { compile ps_2_0 PSBasic(), compile ps_2_0 PSOther() };
pixelshader Basic = compile ps_2_0 PSBasic();
VertexShader AsmVertex = asm { vs_2_0 dcl_position v0 mov oPos, v0 };
stateblock NoDepth = stateblock_state { ZEnable = false; };
vertexfragment Fragment = compile_fragment vs_2_0 VSBasic();

technique BasicEffect
{
    pass { VertexShader = (VSArray[0]); PixelShader = (PSArray[ShaderIndex]); StateBlock = (NoDepth); }
    pass { PixelShader = (Basic); }
}
