document.body.innerText.includes('点击添加歌曲') && !document.body.innerText.includes('确认签约协议')
