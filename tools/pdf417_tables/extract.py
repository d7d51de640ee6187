import subprocess, json, random
samples={tuple(map(int,k.split(","))):v for k,v in json.load(open("samples.json")).items()}
def coeffs(k):
    # product (x - 3^i), i=1..k, mod 929; list constant term first, without leading 1
    poly=[1]  # highest first
    for i in range(1,k+1):
        r=pow(3,i,929); new=poly+[0]
        for j in range(1,len(new)): new[j]=(new[j]-r*poly[j-1])%929
        poly=new
    return list(reversed(poly))[:k]  # constant first
def ec(data,k):
    c=coeffs(k); reg=[0]*k
    for d in data:
        t=(d+reg[0])%929
        for j in range(k):
            nxt=reg[j+1] if j+1<k else 0
            reg[j]=(nxt - (t*c[k-1-j])%929 + 929)%929
    return [(929-r)%929 for r in reg]
def dump(args,data):
    out=subprocess.run(["zint","-b","55"]+args+["--dump","-d",data],capture_output=True,text=True).stdout
    lines=[l.replace(" ","") for l in out.strip().split("\n")]
    return [bin(int(l,16))[2:].zfill(len(l)*4) for l in lines]
def groups_to_digits(cws):
    # cws: list of 15-codeword groups -> digit string
    s=""
    for g in cws:
        N=0
        for c in g: N=N*900+c
        d=str(N); assert d[0]=="1" and len(d)==45, (g,d)
        s+=d[1:]
    return s
want={0:[],3:[],6:[]}
for K in (0,3,6):
    want[K]=[v for v in range(929) if (K,v) not in samples]
def run_symbol(L,cols,rows):
    global want
    room=cols*rows; e=2**(L+1)
    G=(room-e-2)//15
    # positions of data codewords: index 2.. 2+15G
    seq=[0,902]
    fill=[]
    for g in range(G):
        grp=[]
        for j in range(15):
            idx=2+15*g+j; r=idx//cols; K=(r%3)*3
            if j==0: grp.append(random.randint(438,873)); continue
            cand=[v for v in want[K] if v<900]
            grp.append(cand.pop(0) if cand else random.randint(0,899))
            if cand is not None and grp[-1] in want[K]: want[K].remove(grp[-1])
        seq+=grp; fill.append(grp)
    n=len(seq); pads=room-e-n
    seq+= [900]*pads; seq[0]=room-e
    seq+=ec(seq,e)
    b=dump(["--cols=%d"%cols,"--rows=%d"%rows,"--secure=%d"%L],groups_to_digits(fill))
    assert len(b)==rows, (len(b),rows)
    conflicts=0; new=0
    for r in range(rows):
        for c in range(cols):
            i=r*cols+c; p=int(b[r][17+17*(c+1):17+17*(c+2)],2); key=((r%3)*3,seq[i])
            if key in samples and samples[key]!=p: conflicts+=1
            elif key not in samples: samples[key]=p; new+=1
    return conflicts,new
random.seed(1)
for it in range(12):
    for L in (5,8,6):
        c,n=run_symbol(L,30,30)
        print(it,L,"conflicts",c,"new",n, {K:sum(1 for v in range(929) if (K,v) not in samples) for K in (0,3,6)})
    if all((K,v) in samples for K in (0,3,6) for v in range(929)): break
json.dump({"%d,%d"%k:v for k,v in samples.items()},open("all.json","w"))
