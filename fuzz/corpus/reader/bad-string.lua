A = 'ab
cd' B = '\256'