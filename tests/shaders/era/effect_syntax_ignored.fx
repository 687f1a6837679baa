// Effect syntax that binds nothing here, whatever it holds: an asm shader
// in a pass, annotations with strings, braces and paths, state assignments
// with expressions.
float4 tint < string UIName = "Tint { } ;"; string Path = "..\Textures\noise.dds"; > = {0.25, 0.5, 0.75, 1};

float4 ps_main(float2 uv : TEXCOORD4) : COLOR { return float4(uv, 1, 1); }

technique Old < string Note = "> not the end"; int Order = 2; >
{
    pass P0
    {
        AlphaRef = 0.5 * 255;
        SrcBlend = (1 ? SRCALPHA : ONE);
        PixelShader = asm
        {
            ps_2_0
            dcl t0.xy
            mov r0, t0
            mov oC0, r0
        };
    }
    pass P1 { PixelShader = compile ps_3_0 ps_main(); }
}
