import subprocess, json, itertools
samples={}
def dump(cols,rows,L):
    out=subprocess.run(["zint","-b","55","--cols=%d"%cols,"--rows=%d"%rows,"--secure=%d"%L,"--dump","-d","A"],capture_output=True,text=True).stdout
    lines=[l.replace(" ","") for l in out.strip().split("\n")]
    bits=[bin(int(l,16))[2:].zfill(len(l)*4) for l in lines]
    return bits
for cols in range(1,31):
  for rows in (90,89,88,60,45,31,30,20,10,5,4,3):
    if cols*rows>928: continue
    for L in (0,3,5,8):
      if 2**(L+1)+2 > cols*rows: continue
      b=dump(cols,rows,L)
      R=len(b); 
      w=len(b[0].rstrip('0'))
      C=(len(b[0])-69)//17 if False else None
      # width: 17*C+69; find C from the stop pattern position
      s=b[0]
      # find C: stop pattern 111111101000101001 at 17*C+51
      for c in range(1,31):
          if s[17*c+51:17*c+69]=="111111101000101001": C=c;break
      if C is None: continue
      if R!=rows or C!=cols: pass
      for r in range(R):
        q=r//3; k=r%3
        lv=[30*q+(R-1)//3, 30*q+3*L+(R-1)%3, 30*q+C-1][k]
        rv=[30*q+C-1, 30*q+(R-1)//3, 30*q+3*L+(R-1)%3][k]
        lp=int(b[r][17:34],2); rp=int(b[r][17+17*(C+1):17+17*(C+2)],2)
        for v,p in ((lv,lp),(rv,rp)):
          key="%d,%d"%(k*3,v)
          if key in samples and samples[key]!=p: print("conflict",key,cols,rows,L,R,C)
          samples[key]=p
json.dump(samples,open("samples.json","w"))
print(len(samples))
