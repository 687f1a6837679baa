// Included by globals_of_an_include.fx.
sampler2D Shared;
float4 SharedConstant;
