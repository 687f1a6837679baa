// Inputs that no vertex of the draw gives (no normal, tangent, specular
// colour or fog) read Direct3D 9's fixed-function defaults, (0, 0, 0, 1),
// whatever their size.
float4 ps_main(float4 normal : NORMAL, float3 tangent : TANGENT, float4 specular : COLOR1, float fog : FOG) : COLOR
{
    return float4(normal.w, normal.x + tangent.x + tangent.z, specular.w, fog + 2);
}
