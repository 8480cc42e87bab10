!!document.querySelector('input[placeholder*="作品名称"]')
