[...document.querySelectorAll('button')].some(b => b.getClientRects().length && ['合同生成中','跳转授权'].includes(b.textContent.trim()))
