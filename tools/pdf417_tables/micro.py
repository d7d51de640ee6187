import subprocess, json
samples={tuple(map(int,k.split(","))):v for k,v in json.load(open("all.json")).items()}
inv={}
for (K,v),p in samples.items(): inv[p]=(K,v)
assert len(inv)==3*929
ROWS={1:[11,14,17,20,24,28],2:[8,11,14,17,20,23,26],3:[6,8,10,12,15,20,26,32,38,44],4:[4,6,8,10,12,15,20,26,32,38,44]}
shapes={}
for cols in (1,2,3,4):
    for n in range(1,400,1):
        out=subprocess.run(["zint","-b","84","--cols=%d"%cols,"--dump","-d","7"*n],capture_output=True,text=True)
        if out.returncode!=0: break
        lines=[l.replace(" ","") for l in out.stdout.strip().split("\n")]
        bits=[bin(int(l,16))[2:].zfill(len(l)*4) for l in lines]
        R=len(bits)
        if (cols,R) not in shapes: shapes[(cols,R)]=bits
        if R==ROWS[cols][-1]: break
succLR={}; succC={}; info={}
def pos(cols):
    # returns (left, [cw starts], centre or None, right)
    if cols==1: return 0,[10],None,27
    if cols==2: return 0,[10,27],None,44
    if cols==3: return 0,[10,37,54],27,71
    return 0,[10,27,54,71],44,88
for (cols,R),bits in shapes.items():
    l,cws,c,r=pos(cols)
    seqL=[b[0:10] for b in bits]; seqR=[b[r:r+10] for b in bits]; seqC=[b[c:c+10] for b in bits] if c else None
    for s in (seqL,seqR):
        for a,b_ in zip(s,s[1:]): succLR.setdefault(a,b_); assert succLR[a]==b_
    if seqC:
        for a,b_ in zip(seqC,seqC[1:]): succC.setdefault(a,b_); assert succC[a]==b_
    K0=inv[int(bits[0][cws[0]:cws[0]+17],2)][0]
    # check clusters cycle
    for rr,b in enumerate(bits):
        for cs in cws: assert inv[int(b[cs:cs+17],2)][0]==(K0//3+rr)%3*3
    info[(cols,R)]=(seqL[0],seqC[0] if seqC else None,seqR[0],K0)
print(len(shapes),len(succLR),len(succC))
def cycle(succ):
    start=sorted(succ)[0]; order=[start]
    while succ.get(order[-1]) and succ[order[-1]]!=start: order.append(succ[order[-1]])
    return order
cl=cycle(succLR); cc=cycle(succC); print(len(cl),len(cc))
json.dump({"lr":cl,"c":cc,"info":{"%d,%d"%k:v for k,v in info.items()}},open("micro.json","w"))
