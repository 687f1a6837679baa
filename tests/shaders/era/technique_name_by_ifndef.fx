float4 ps_main(float2 uv : TEXCOORD2) : COLOR { return float4(uv, 0, 1); }

#ifndef FAST_PATH
technique Full
#else
technique Fast
#endif
{
    pass P0 { PixelShader = compile ps_3_0 ps_main(); }
}
