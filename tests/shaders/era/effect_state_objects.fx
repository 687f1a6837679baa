// An effect of the newer syntax compiled for one entry point: state objects
// that its passes set, a SamplerState that a texture object samples
// through, technique10 and technique11 passes that compile the shaders.
Texture2D Diffuse;
SamplerState Linear { Filter = MIN_MAG_MIP_LINEAR; AddressU = Wrap; AddressV = Wrap; };
BlendState NoBlending { AlphaToCoverageEnable = FALSE; BlendEnable[0] = FALSE; RenderTargetWriteMask[0] = 0x0F; };
DepthStencilState NoDepth { DepthEnable = FALSE; DepthWriteMask = ZERO; };
RasterizerState NoCull { CullMode = None; };

float4 ps_main(float2 uv : TEXCOORD1) : COLOR { return float4(Diffuse.Sample(Linear, uv).x, uv, 1); }

technique10 Render {
    pass P0 {
        SetGeometryShader(NULL);
        SetPixelShader(CompileShader(ps_4_0, ps_main()));
        SetBlendState(NoBlending, float4(0.0f, 0.0f, 0.0f, 0.0f), 0xFFFFFFFF);
        SetDepthStencilState(NoDepth, 0);
        SetRasterizerState(NoCull);
    }
}
fxgroup Later { technique11 Render11 { pass { SetPixelShader(CompileShader(ps_5_0, ps_main())); } } }
