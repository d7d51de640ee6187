import json
s={tuple(map(int,k.split(","))):v for k,v in json.load(open("all.json")).items()}
m=json.load(open("micro.json"))
lr={p:i+1 for i,p in enumerate(m["lr"])}; cc={p:i+1 for i,p in enumerate(m["c"])}
ROWS={1:[11,14,17,20,24,28],2:[8,11,14,17,20,23,26],3:[6,8,10,12,15,20,26,32,38,44],4:[4,6,8,10,12,15,20,26,32,38,44]}
EC={1:[7,7,7,8,8,8],2:[8,9,9,10,11,13,15],3:[12,14,16,18,21,26,32,38,44,50],4:[8,12,14,16,18,21,26,32,38,44,50]}
CAP={1:[3,6,9,11,15,19],2:[7,12,18,23,28,32,36],3:[5,9,13,17,23,33,45,57,69,81],4:[7,11,17,23,29,38,53,71,89,107,125]}
o=[]
o.append('#include "barcode/pdf417_tables.h"\n')
o.append("// Bar-space patterns of codewords 0-928, 17 modules, first module leftmost\n// (bit 16), clusters 0, 3 and 6.")
o.append("const uint32_t PDF417_PATTERNS[3][PDF417_CODEWORDS] = {")
for K in (0,3,6):
    vals=[s[(K,v)] for v in range(929)]
    o.append("    {")
    for i in range(0,929,8): o.append("        "+", ".join("0x%05X"%x for x in vals[i:i+8])+",")
    o.append("    },")
o.append("};\n")
o.append("// MicroPDF417 row address patterns 1-52, 10 modules, first module leftmost (bit 9).")
o.append("const uint16_t MICRO_PDF417_SIDE_PATTERNS[MICRO_PDF417_ADDRESS_PATTERNS] = {")
for i in range(0,52,8): o.append("    "+", ".join("0x%03X"%int(p,2) for p in m["lr"][i:i+8])+",")
o.append("};")
o.append("const uint16_t MICRO_PDF417_CENTRE_PATTERNS[MICRO_PDF417_ADDRESS_PATTERNS] = {")
for i in range(0,52,8): o.append("    "+", ".join("0x%03X"%int(p,2) for p in m["c"][i:i+8])+",")
o.append("};\n")
o.append("const MicroPdf417Version MICRO_PDF417_VERSIONS[MICRO_PDF417_VERSION_COUNT] = {")
o.append("    // columns, rows, error correction codewords, capacity, first row's left, centre and right")
o.append("    // address patterns, first row's cluster (0, 1, 2 for 0, 3, 6)")
for cols in (1,2,3,4):
    for i,R in enumerate(ROWS[cols]):
        L,C,Rr,K=m["info"]["%d,%d"%(cols,R)]
        o.append("    {%d, %d, %d, %d, %d, %d, %d, %d},"%(cols,R,EC[cols][i],CAP[cols][i],lr[L],cc[C] if C else 0,lr[Rr],K//3))
o.append("};")
open("pdf417_tables.cpp","w").write("\n".join(o)+"\n")
