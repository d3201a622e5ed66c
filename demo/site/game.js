// Orvessa: Săn Sao, the demo game. Talks to the client through
// window.external when the client provides it; a plain browser has none.
(function () {
  'use strict';

  var body = document.body;
  var player = {
    account: body.getAttribute('data-acc') || 'Khách',
    server: body.getAttribute('data-server') || 'S1 - Orvessa',
    signed: body.getAttribute('data-signed') === '1',
    reloads: parseInt(body.getAttribute('data-reloads'), 10) || 0,
    time: body.getAttribute('data-t') || ''
  };

  function callClient(method, argument) {
    var external = window.external;
    if (!external || !external[method]) return false;
    try {
      external[method](argument);
      return true;
    } catch (e) {
      return false;
    }
  }

  function $(id) { return document.getElementById(id); }
  function formatNumber(n) { return String(Math.floor(n)).replace(/\B(?=(\d{3})+(?!\d))/g, '.'); }
  function rand(a, b) { return a + Math.random() * (b - a); }
  function clamp(v, a, b) { return v < a ? a : v > b ? b : v; }

  // ---- Player card, server name, signed address ----
  $('name').textContent = player.account;
  $('avatar').textContent = (Array.from(player.account)[0] || 'K').toUpperCase();
  $('server').textContent = player.server;
  if (callClient('getGsName', player.server)) $('client').hidden = false;

  if (player.signed) {
    var badge = $('signed');
    badge.innerHTML = player.reloads > 0
      ? 'Đã tải lại với địa chỉ ký mới: <b>' + player.reloads + '</b> lần'
      : 'Vào game bằng địa chỉ ký mới';
    badge.title = 't=' + player.time;
    badge.classList.add('show');
  }

  // ---- Messages: the client flashes its button for each new one ----
  var MESSAGES = [
    'Sự kiện Mưa Sao Băng bắt đầu lúc 20:00 tối nay!',
    'Bang hội Thiên Hà mời bạn gia nhập.',
    'Quà đăng nhập hằng ngày đã sẵn sàng trong hòm thư.',
    'Bạn nhận được 50 Kim Cương từ sự kiện tân thủ.',
    'Người chơi Lam Tinh vừa lập kỷ lục mới trên máy chủ.',
    'Máy chủ S1 - Orvessa sẽ bảo trì lúc 02:00 sáng mai.'
  ];
  var MILESTONES = [1000, 2500, 5000, 10000, 20000];
  var inbox = [];
  var unread = 0;
  var messageIndex = 0;

  function toast(title, text, kind) {
    var list = $('toasts');
    var item = document.createElement('div');
    item.className = 'toast' + (kind ? ' ' + kind : '');
    var small = document.createElement('small');
    small.textContent = title;
    item.appendChild(small);
    item.appendChild(document.createTextNode(text));
    list.appendChild(item);
    while (list.children.length > 4) list.removeChild(list.firstChild);
    setTimeout(function () { item.classList.add('out'); }, 4600);
    setTimeout(function () { if (item.parentNode) item.parentNode.removeChild(item); }, 5000);
  }

  function renderInbox() {
    var list = $('inboxList');
    list.textContent = '';
    if (!inbox.length) {
      list.innerHTML = '<p>Chưa có thư nào.</p>';
      return;
    }
    inbox.forEach(function (message) {
      var p = document.createElement('p');
      var time = document.createElement('time');
      time.textContent = message.at.toLocaleTimeString('vi-VN', { hour: '2-digit', minute: '2-digit' });
      p.appendChild(time);
      p.appendChild(document.createTextNode(message.text));
      list.appendChild(p);
    });
  }

  function updateMail() {
    $('mailCount').textContent = unread;
    $('mail').classList.toggle('unread', unread > 0);
  }

  function newMessage(text, kind) {
    inbox.unshift({ text: text, at: new Date() });
    if (inbox.length > 30) inbox.pop();
    unread++;
    updateMail();
    if ($('inbox').classList.contains('show')) renderInbox();
    toast('Thư mới', text, kind);
    callClient('getNewMsg', text);
  }

  setInterval(function () { newMessage(MESSAGES[messageIndex++ % MESSAGES.length]); }, 20000);

  $('mail').addEventListener('mousedown', function (event) { event.stopPropagation(); });
  $('mail').addEventListener('click', function (event) {
    event.stopPropagation();
    var panel = $('inbox');
    panel.classList.toggle('show');
    if (panel.classList.contains('show')) {
      unread = 0;
      updateMail();
      renderInbox();
    }
  });

  // ---- Canvas and backdrop ----
  var canvas = $('game');
  var ctx = canvas.getContext('2d');
  var W = 0, H = 0, dpr = 1;
  var scale = 1;  // sprites grow with the window: the game window is maximised
  var backdrop = document.createElement('canvas');
  var skyStars = [];

  function buildBackdrop() {
    backdrop.width = Math.max(1, Math.floor(W * dpr));
    backdrop.height = Math.max(1, Math.floor(H * dpr));
    var b = backdrop.getContext('2d');
    b.setTransform(dpr, 0, 0, dpr, 0, 0);
    var sky = b.createLinearGradient(0, 0, W, H);
    sky.addColorStop(0, '#050822');
    sky.addColorStop(0.55, '#0f0c33');
    sky.addColorStop(1, '#230d3e');
    b.fillStyle = sky;
    b.fillRect(0, 0, W, H);
    var blobs = [
      [0.18, 0.22, 0.45, 'rgba(180, 65, 154, 0.30)'],
      [0.82, 0.18, 0.40, 'rgba(47, 125, 225, 0.28)'],
      [0.60, 0.85, 0.50, 'rgba(39, 211, 195, 0.14)'],
      [0.35, 0.65, 0.30, 'rgba(120, 60, 200, 0.18)']
    ];
    blobs.forEach(function (blob) {
      var r = blob[2] * Math.max(W, H);
      var g = b.createRadialGradient(blob[0] * W, blob[1] * H, 0, blob[0] * W, blob[1] * H, r);
      g.addColorStop(0, blob[3]);
      g.addColorStop(1, 'rgba(0, 0, 0, 0)');
      b.fillStyle = g;
      b.fillRect(0, 0, W, H);
    });
    // A ringed planet low on the left, far away: the ring's far half, the planet, then the near half.
    var px = W * 0.1, py = H * 0.94, pr = Math.min(W, H) * 0.24;
    var glow = b.createRadialGradient(px, py, pr * 0.9, px, py, pr * 1.5);
    glow.addColorStop(0, 'rgba(255, 150, 90, 0.22)');
    glow.addColorStop(1, 'rgba(255, 150, 90, 0)');
    b.fillStyle = glow;
    b.beginPath(); b.arc(px, py, pr * 1.5, 0, Math.PI * 2); b.fill();
    function ring(from, to) {
      b.save();
      b.translate(px, py); b.rotate(-0.3);
      b.lineWidth = pr * 0.07;
      b.strokeStyle = 'rgba(190, 230, 255, 0.30)';
      b.beginPath(); b.ellipse(0, 0, pr * 1.8, pr * 0.36, 0, from, to); b.stroke();
      b.lineWidth = pr * 0.02;
      b.strokeStyle = 'rgba(255, 225, 170, 0.35)';
      b.beginPath(); b.ellipse(0, 0, pr * 1.62, pr * 0.3, 0, from, to); b.stroke();
      b.restore();
    }
    ring(Math.PI, Math.PI * 2);
    var planet = b.createRadialGradient(px + pr * 0.35, py - pr * 0.45, pr * 0.1, px, py, pr);
    planet.addColorStop(0, '#ffc987');
    planet.addColorStop(0.4, '#d9673f');
    planet.addColorStop(0.8, '#6e1f57');
    planet.addColorStop(1, '#24082e');
    b.fillStyle = planet;
    b.beginPath(); b.arc(px, py, pr, 0, Math.PI * 2); b.fill();
    ring(0, Math.PI);

    skyStars = [];
    var count = Math.floor(W * H / 2600);
    for (var i = 0; i < count; i++) {
      var layer = i % 3;
      skyStars.push({ x: Math.random() * W, y: Math.random() * H, layer: layer,
                      size: [0.7, 1.1, 1.7][layer], speed: [14, 34, 80][layer], tw: Math.random() * 6 });
    }
  }

  function resize() {
    dpr = Math.min(window.devicePixelRatio || 1, 2);
    W = window.innerWidth;
    H = window.innerHeight;
    scale = clamp(Math.min(W, H) / 720, 0.75, 1.6);
    ship.r = 18 * scale;
    canvas.width = Math.floor(W * dpr);
    canvas.height = Math.floor(H * dpr);
    canvas.style.width = W + 'px';
    canvas.style.height = H + 'px';
    buildBackdrop();
    ship.x = clamp(ship.x || W / 2, 30, W - 30);
    ship.y = clamp(ship.y || H * 0.78, H * 0.2, H - 50);
  }

  // ---- Sprites ----
  function asteroidSprite(r) {
    var size = Math.ceil(r * 2.4);
    var c = document.createElement('canvas');
    c.width = c.height = size;
    var g = c.getContext('2d');
    var cx = size / 2;
    var points = 9 + Math.floor(Math.random() * 5);
    g.beginPath();
    for (var i = 0; i < points; i++) {
      var a = i / points * Math.PI * 2;
      var rr = r * rand(0.78, 1.1);
      g[i ? 'lineTo' : 'moveTo'](cx + Math.cos(a) * rr, cx + Math.sin(a) * rr);
    }
    g.closePath();
    var fill = g.createRadialGradient(cx - r * 0.35, cx - r * 0.4, r * 0.1, cx, cx, r * 1.1);
    var hue = rand(15, 40);
    fill.addColorStop(0, 'hsl(' + hue + ', 25%, 62%)');
    fill.addColorStop(0.6, 'hsl(' + hue + ', 22%, 34%)');
    fill.addColorStop(1, 'hsl(' + (hue + 240) + ', 25%, 14%)');
    g.fillStyle = fill;
    g.fill();
    g.lineWidth = Math.max(1.5, r * 0.06);
    g.strokeStyle = 'rgba(255, 220, 180, 0.18)';
    g.stroke();
    g.save();
    g.clip();
    for (var k = 0; k < 3 + r / 12; k++) {
      var crx = cx + rand(-0.6, 0.6) * r, cry = cx + rand(-0.6, 0.6) * r, crr = rand(0.08, 0.22) * r;
      g.fillStyle = 'rgba(0, 0, 0, 0.28)';
      g.beginPath(); g.arc(crx, cry, crr, 0, Math.PI * 2); g.fill();
      g.fillStyle = 'rgba(255, 235, 210, 0.10)';
      g.beginPath(); g.arc(crx - crr * 0.3, cry - crr * 0.3, crr * 0.7, 0, Math.PI * 2); g.fill();
    }
    g.restore();
    return c;
  }

  var glowSprite = (function () {
    var c = document.createElement('canvas');
    c.width = c.height = 64;
    var g = c.getContext('2d');
    var grad = g.createRadialGradient(32, 32, 0, 32, 32, 32);
    grad.addColorStop(0, 'rgba(255, 230, 150, 0.9)');
    grad.addColorStop(0.3, 'rgba(255, 190, 80, 0.45)');
    grad.addColorStop(1, 'rgba(255, 160, 40, 0)');
    g.fillStyle = grad;
    g.fillRect(0, 0, 64, 64);
    return c;
  })();

  function starPath(g, r) {
    g.beginPath();
    for (var i = 0; i < 10; i++) {
      var a = -Math.PI / 2 + i * Math.PI / 5;
      var rr = i % 2 ? r * 0.45 : r;
      g[i ? 'lineTo' : 'moveTo'](Math.cos(a) * rr, Math.sin(a) * rr);
    }
    g.closePath();
  }

  // ---- Game state ----
  var ship = { x: 0, y: 0, vx: 0, vy: 0, r: 18, cooldown: 0, tilt: 0 };
  var game = {};
  var asteroids = [], stars = [], bullets = [], particles = [], orbs = [], floaters = [];
  var mode = 'start';
  var bestKey = 'orvessa.best.' + player.account;
  var best = 0;
  try { best = parseInt(localStorage.getItem(bestKey), 10) || 0; } catch (e) {}

  function reset() {
    game = { score: 0, level: 1, lives: 3, levelTime: 0, combo: 0, comboTimer: 0, shield: 0, invulnerable: 1.5,
             shake: 0, spawnRock: 0.6, spawnStar: 1.2, spawnOrb: 16, milestone: 0, time: 0 };
    asteroids = []; stars = []; bullets = []; particles = []; orbs = []; floaters = [];
    ship.x = W / 2; ship.y = H * 0.78; ship.vx = ship.vy = 0;
    updateHud();
  }

  var shown = {};
  function setText(id, value) {
    if (shown[id] !== value) { shown[id] = value; $(id).textContent = value; }
  }
  function updateHud() {
    setText('score', formatNumber(game.score || 0));
    setText('best', formatNumber(Math.max(best, game.score || 0)));
    setText('level', String(game.level || 1));
    var lives = game.lives === undefined ? 3 : game.lives;
    setText('lives', lives > 0 ? new Array(lives + 1).join('♥') : '—');
  }

  function showOverlay(id) {
    ['start', 'pause', 'over'].forEach(function (name) { $(name).classList.toggle('show', name === id); });
  }

  function start() {
    reset();
    mode = 'play';
    showOverlay(null);
    banner('Cấp độ 1');
  }

  function togglePause() {
    if (mode === 'play') { mode = 'pause'; showOverlay('pause'); }
    else if (mode === 'pause') { mode = 'play'; showOverlay(null); }
  }

  function gameOver() {
    mode = 'over';
    var record = game.score > best;
    if (record) {
      best = game.score;
      try { localStorage.setItem(bestKey, String(best)); } catch (e) {}
    }
    $('finalScore').textContent = formatNumber(game.score);
    $('record').textContent = record ? 'Kỷ lục mới!' : 'Kỷ lục: ' + formatNumber(best);
    updateHud();
    setTimeout(function () { if (mode === 'over') showOverlay('over'); }, 900);
  }

  var bannerTimer = 0;
  function banner(text) {
    var el = $('banner');
    el.textContent = text;
    el.classList.add('show');
    clearTimeout(bannerTimer);
    bannerTimer = setTimeout(function () { el.classList.remove('show'); }, 1600);
  }

  // ---- Input ----
  var keys = {};
  var pointer = { x: 0, y: 0, active: false };
  var firing = false;
  var KEYMAP = {
    ArrowLeft: 'left', KeyA: 'left', ArrowRight: 'right', KeyD: 'right',
    ArrowUp: 'up', KeyW: 'up', ArrowDown: 'down', KeyS: 'down', Space: 'fire'
  };

  document.addEventListener('keydown', function (event) {
    var action = KEYMAP[event.code];
    if (action) {
      keys[action] = true;
      if (action !== 'fire') pointer.active = false;
      event.preventDefault();
    }
    if (event.repeat) return;
    if (event.code === 'KeyP' || event.code === 'Escape') togglePause();
    else if (event.code === 'KeyR') start();
    else if (event.code === 'Enter' && mode !== 'play') {
      if (mode === 'pause') togglePause(); else start();
    }
  });
  document.addEventListener('keyup', function (event) {
    var action = KEYMAP[event.code];
    if (action) keys[action] = false;
  });
  window.addEventListener('blur', function () { keys = {}; firing = false; });
  document.addEventListener('visibilitychange', function () { if (document.hidden && mode === 'play') togglePause(); });
  canvas.addEventListener('mousemove', function (event) { pointer.x = event.clientX; pointer.y = event.clientY; pointer.active = true; });
  canvas.addEventListener('mousedown', function (event) {
    if (event.button !== 0) return;
    $('inbox').classList.remove('show');
    pointer.x = event.clientX; pointer.y = event.clientY; pointer.active = true;
    firing = true;
  });
  window.addEventListener('mouseup', function () { firing = false; });
  canvas.addEventListener('contextmenu', function (event) { event.preventDefault(); });
  $('startButton').addEventListener('click', start);
  $('againButton').addEventListener('click', start);
  $('resumeButton').addEventListener('click', togglePause);
  window.addEventListener('resize', resize);

  // ---- Simulation ----
  function burst(x, y, count, colors, speed, life) {
    for (var i = 0; i < count; i++) {
      var a = Math.random() * Math.PI * 2, s = rand(0.2, 1) * speed;
      particles.push({ x: x, y: y, vx: Math.cos(a) * s, vy: Math.sin(a) * s, life: rand(0.5, 1) * life, max: life,
                       color: colors[i % colors.length], size: rand(1.5, 3.5) });
    }
  }

  function floater(x, y, text, color) { floaters.push({ x: x, y: y, text: text, color: color, life: 1.1 }); }

  function spawnAsteroid(r, x, y, vx) {
    r = r || rand(16, 30 + Math.min(game.level, 8) * 4) * scale;
    asteroids.push({
      x: x === undefined ? rand(r, W - r) : x, y: y === undefined ? -r * 1.5 : y, r: r,
      vx: vx === undefined ? rand(-40, 40) : vx, vy: (rand(80, 150) + game.level * 22) * scale,
      angle: Math.random() * 6.28, spin: rand(-1.5, 1.5), hp: Math.ceil(r / scale / 16), flash: 0, sprite: asteroidSprite(r)
    });
  }

  function destroyAsteroid(rock, index, rammed) {
    asteroids.splice(index, 1);
    burst(rock.x, rock.y, 14 + rock.r / 2, ['#ffcf8a', '#ff8a4b', '#c9b8a8'], 240, 0.9);
    if (mode !== 'play' || rammed) return;
    var points = Math.round(rock.r / scale / 2) * 2;
    addScore(points);
    floater(rock.x, rock.y, '+' + points, '#ffd9a6');
    if (rock.r > 30 * scale) {
      spawnAsteroid(rock.r * 0.55, rock.x - 6, rock.y, rock.vx - 70);
      spawnAsteroid(rock.r * 0.55, rock.x + 6, rock.y, rock.vx + 70);
    }
  }

  function addScore(points) {
    game.score += points;
    while (game.milestone < MILESTONES.length && game.score >= MILESTONES[game.milestone]) {
      newMessage('Chúc mừng! Bạn đã đạt ' + formatNumber(MILESTONES[game.milestone]) + ' điểm.', 'gold');
      game.milestone++;
    }
  }

  function hitShip() {
    if (game.shield > 0 || game.invulnerable > 0) return;
    game.lives--;
    game.invulnerable = 2;
    game.shake = 0.45;
    game.combo = 0;
    burst(ship.x, ship.y, 40, ['#9fe0ff', '#ffffff', '#ff8a4b'], 320, 1.1);
    if (game.lives <= 0) {
      burst(ship.x, ship.y, 90, ['#ffe29a', '#ff8a4b', '#ff4f7a', '#ffffff'], 480, 1.6);
      gameOver();
    }
    updateHud();
  }

  function update(dt) {
    skyStars.forEach(function (s) {
      s.y += s.speed * dt * (mode === 'play' ? 1 + game.level * 0.08 : 1);
      if (s.y > H) { s.y -= H; s.x = Math.random() * W; }
      s.tw += dt * 3;
    });

    var playing = mode === 'play';
    if (mode === 'pause') return;

    if (playing) {
      game.time += dt;
      game.levelTime += dt;
      if (game.levelTime >= 25) {
        game.levelTime = 0;
        game.level++;
        banner('Cấp độ ' + game.level);
        updateHud();
      }
      game.invulnerable = Math.max(0, game.invulnerable - dt);
      game.shield = Math.max(0, game.shield - dt);
      game.shake = Math.max(0, game.shake - dt);
      if (game.comboTimer > 0) { game.comboTimer -= dt; if (game.comboTimer <= 0) game.combo = 0; }

      // Ship: keys steer at full speed; otherwise it follows the mouse.
      var maxSpeed = 640 * scale;
      var ax = (keys.right ? 1 : 0) - (keys.left ? 1 : 0);
      var ay = (keys.down ? 1 : 0) - (keys.up ? 1 : 0);
      var tvx = 0, tvy = 0;
      if (ax || ay) {
        var len = Math.sqrt(ax * ax + ay * ay);
        tvx = ax / len * maxSpeed; tvy = ay / len * maxSpeed;
      } else if (pointer.active) {
        tvx = clamp((pointer.x - ship.x) * 9, -maxSpeed * 1.4, maxSpeed * 1.4);
        tvy = clamp((pointer.y - ship.y) * 9, -maxSpeed * 1.4, maxSpeed * 1.4);
      }
      var k = 1 - Math.exp(-12 * dt);
      ship.vx += (tvx - ship.vx) * k;
      ship.vy += (tvy - ship.vy) * k;
      ship.x = clamp(ship.x + ship.vx * dt, ship.r + 4, W - ship.r - 4);
      ship.y = clamp(ship.y + ship.vy * dt, H * 0.18, H - ship.r - 36);
      ship.tilt = clamp(ship.vx / maxSpeed, -1, 1) * 0.35;

      ship.cooldown -= dt;
      if ((firing || keys.fire) && ship.cooldown <= 0) {
        ship.cooldown = 0.12;
        bullets.push({ x: ship.x - 9 * scale, y: ship.y - 10 * scale, vy: -980 * scale });
        bullets.push({ x: ship.x + 9 * scale, y: ship.y - 10 * scale, vy: -980 * scale });
      }
      if (Math.random() < dt * 60) {
        particles.push({ x: ship.x + rand(-4, 4) * scale, y: ship.y + 20 * scale, vx: rand(-20, 20), vy: rand(160, 260) * scale,
                         life: 0.35, max: 0.35, color: Math.random() < 0.5 ? '#7fd8ff' : '#ffd27a', size: rand(2, 4) });
      }

      game.spawnRock -= dt;
      if (game.spawnRock <= 0) {
        spawnAsteroid();
        game.spawnRock = Math.max(0.22, 1.05 - game.level * 0.09) * rand(0.6, 1.3) * clamp(1600 / W, 0.6, 1.4);
      }
      game.spawnStar -= dt;
      if (game.spawnStar <= 0) {
        stars.push({ x: rand(30, W - 30), y: -30, vy: (rand(110, 170) + game.level * 8) * scale, phase: Math.random() * 6, r: 13 * scale });
        game.spawnStar = rand(1.1, 2.2);
      }
      game.spawnOrb -= dt;
      if (game.spawnOrb <= 0) {
        orbs.push({ x: rand(40, W - 40), y: -30, vy: 120 * scale, phase: 0 });
        game.spawnOrb = rand(16, 24);
      }
    } else if (mode === 'start' && asteroids.length < 14 && Math.random() < dt * 1.5) {
      game.level = 1;
      spawnAsteroid();
    }

    bullets.forEach(function (b) { b.y += b.vy * dt; });
    bullets = bullets.filter(function (b) { return b.y > -20 && !b.dead; });

    for (var i = asteroids.length - 1; i >= 0; i--) {
      var rock = asteroids[i];
      rock.x += rock.vx * dt; rock.y += rock.vy * dt; rock.angle += rock.spin * dt;
      rock.flash = Math.max(0, rock.flash - dt);
      if (rock.y - rock.r > H + 40 || rock.x < -120 || rock.x > W + 120) { asteroids.splice(i, 1); continue; }
      var destroyed = false;
      for (var j = 0; j < bullets.length; j++) {
        var b = bullets[j];
        if (!b.dead && Math.abs(b.x - rock.x) < rock.r && Math.abs(b.y - rock.y) < rock.r * 1.05) {
          b.dead = true;
          rock.hp--;
          rock.flash = 0.08;
          burst(b.x, b.y, 4, ['#bfe9ff', '#ffffff'], 160, 0.3);
          if (rock.hp <= 0) { destroyAsteroid(rock, i); destroyed = true; break; }
        }
      }
      if (destroyed || !playing) continue;
      var dx = rock.x - ship.x, dy = rock.y - ship.y, reach = rock.r * 0.82 + ship.r * 0.75;
      if (dx * dx + dy * dy < reach * reach) {
        if (game.shield > 0) { destroyAsteroid(rock, i); }
        else if (game.invulnerable <= 0) { hitShip(); destroyAsteroid(rock, i, true); }
      }
    }

    for (var s = stars.length - 1; s >= 0; s--) {
      var star = stars[s];
      star.y += star.vy * dt; star.phase += dt * 4;
      if (star.y > H + 30) { stars.splice(s, 1); continue; }
      if (playing && Math.abs(star.x - ship.x) < 34 * scale && Math.abs(star.y - ship.y) < 34 * scale) {
        stars.splice(s, 1);
        game.combo = game.comboTimer > 0 ? game.combo + 1 : 1;
        game.comboTimer = 2.5;
        var points = 50 * game.combo;
        addScore(points);
        floater(star.x, star.y, game.combo > 1 ? 'Liên hoàn x' + game.combo + '  +' + points : '+' + points, '#ffe29a');
        burst(star.x, star.y, 18, ['#fff3c4', '#ffd27a', '#ffb347'], 200, 0.7);
      }
    }

    for (var o = orbs.length - 1; o >= 0; o--) {
      var orb = orbs[o];
      orb.y += orb.vy * dt; orb.phase += dt * 3;
      if (orb.y > H + 30) { orbs.splice(o, 1); continue; }
      if (playing && Math.abs(orb.x - ship.x) < 34 * scale && Math.abs(orb.y - ship.y) < 34 * scale) {
        orbs.splice(o, 1);
        game.shield = 6;
        floater(orb.x, orb.y, 'Khiên năng lượng!', '#9fe0ff');
        burst(orb.x, orb.y, 24, ['#9fe0ff', '#ffffff'], 220, 0.8);
      }
    }

    particles.forEach(function (p) { p.x += p.vx * dt; p.y += p.vy * dt; p.vx *= 0.98; p.vy *= 0.98; p.life -= dt; });
    particles = particles.filter(function (p) { return p.life > 0; });
    if (particles.length > 1500) particles.splice(0, particles.length - 1500);
    floaters.forEach(function (f) { f.y -= 50 * dt; f.life -= dt; });
    floaters = floaters.filter(function (f) { return f.life > 0; });

    if (playing) updateHud();
  }

  // ---- Drawing ----
  function drawShip() {
    if (mode !== 'play' && mode !== 'pause') return;
    if (game.invulnerable > 0 && Math.floor(game.invulnerable * 12) % 2 === 0) return;
    ctx.save();
    ctx.translate(ship.x, ship.y);
    ctx.rotate(ship.tilt);
    ctx.scale(scale, scale);
    var flame = 16 + Math.random() * 10 + (ship.vy < 0 ? 10 : 0);
    var fg = ctx.createLinearGradient(0, 10, 0, 14 + flame);
    fg.addColorStop(0, 'rgba(255, 255, 255, 0.95)');
    fg.addColorStop(0.3, 'rgba(127, 216, 255, 0.85)');
    fg.addColorStop(1, 'rgba(60, 120, 255, 0)');
    ctx.fillStyle = fg;
    ctx.beginPath(); ctx.moveTo(-7, 12); ctx.lineTo(0, 14 + flame); ctx.lineTo(7, 12); ctx.closePath(); ctx.fill();

    var hull = ctx.createLinearGradient(-20, 0, 20, 0);
    hull.addColorStop(0, '#5a6bb8');
    hull.addColorStop(0.5, '#e9eeff');
    hull.addColorStop(1, '#5a6bb8');
    ctx.fillStyle = hull;
    ctx.beginPath();
    ctx.moveTo(0, -24);
    ctx.bezierCurveTo(7, -14, 9, -2, 10, 8);
    ctx.lineTo(22, 16); ctx.lineTo(22, 21); ctx.lineTo(8, 17); ctx.lineTo(0, 20);
    ctx.lineTo(-8, 17); ctx.lineTo(-22, 21); ctx.lineTo(-22, 16); ctx.lineTo(-10, 8);
    ctx.bezierCurveTo(-9, -2, -7, -14, 0, -24);
    ctx.closePath();
    ctx.fill();
    ctx.strokeStyle = 'rgba(20, 30, 80, 0.6)';
    ctx.lineWidth = 1;
    ctx.stroke();
    ctx.fillStyle = '#ffbe4d';
    ctx.fillRect(-22, 15, 4, 6); ctx.fillRect(18, 15, 4, 6);
    var glass = ctx.createLinearGradient(0, -16, 0, 2);
    glass.addColorStop(0, '#bff4ff');
    glass.addColorStop(1, '#1f5fa8');
    ctx.fillStyle = glass;
    ctx.beginPath(); ctx.ellipse(0, -6, 4.2, 9, 0, 0, Math.PI * 2); ctx.fill();
    ctx.restore();

    if (game.shield > 0) {
      var alpha = game.shield < 1.5 ? (Math.sin(game.time * 20) * 0.5 + 0.5) * 0.6 : 0.6;
      var sr = 40 * scale;
      var sg = ctx.createRadialGradient(ship.x, ship.y, 18 * scale, ship.x, ship.y, sr);
      sg.addColorStop(0, 'rgba(127, 216, 255, 0)');
      sg.addColorStop(0.8, 'rgba(127, 216, 255, ' + alpha * 0.5 + ')');
      sg.addColorStop(1, 'rgba(200, 240, 255, ' + alpha + ')');
      ctx.fillStyle = sg;
      ctx.beginPath(); ctx.arc(ship.x, ship.y, sr, 0, Math.PI * 2); ctx.fill();
    }
  }

  function draw() {
    ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
    ctx.drawImage(backdrop, 0, 0, W, H);
    if (game.shake > 0) ctx.translate(rand(-1, 1) * game.shake * 18, rand(-1, 1) * game.shake * 18);

    skyStars.forEach(function (s) {
      ctx.globalAlpha = 0.45 + 0.35 * Math.sin(s.tw) * (s.layer === 0 ? 1 : 0.4) + s.layer * 0.12;
      ctx.fillStyle = s.layer === 2 ? '#ffffff' : '#c8d6ff';
      ctx.fillRect(s.x, s.y, s.size, s.size * (s.layer === 2 && mode === 'play' ? 3 : 1));
    });
    ctx.globalAlpha = 1;

    orbs.forEach(function (orb) {
      var pulse = (1 + Math.sin(orb.phase) * 0.15) * scale;
      var g = ctx.createRadialGradient(orb.x - 4, orb.y - 4, 2, orb.x, orb.y, 16 * pulse);
      g.addColorStop(0, '#ffffff');
      g.addColorStop(0.4, '#7fd8ff');
      g.addColorStop(1, 'rgba(40, 120, 255, 0.1)');
      ctx.fillStyle = g;
      ctx.beginPath(); ctx.arc(orb.x, orb.y, 16 * pulse, 0, Math.PI * 2); ctx.fill();
    });

    asteroids.forEach(function (rock) {
      ctx.save();
      ctx.translate(rock.x, rock.y);
      ctx.rotate(rock.angle);
      var size = rock.sprite.width;
      ctx.drawImage(rock.sprite, -size / 2, -size / 2);
      if (rock.flash > 0) {
        ctx.globalCompositeOperation = 'lighter';
        ctx.globalAlpha = 0.6;
        ctx.drawImage(rock.sprite, -size / 2, -size / 2);
      }
      ctx.restore();
    });

    stars.forEach(function (star) {
      var r = star.r * (1 + Math.sin(star.phase) * 0.12);
      ctx.save();
      ctx.translate(star.x, star.y);
      ctx.globalCompositeOperation = 'lighter';
      ctx.drawImage(glowSprite, -r * 2.6, -r * 2.6, r * 5.2, r * 5.2);
      ctx.globalCompositeOperation = 'source-over';
      ctx.rotate(Math.sin(star.phase * 0.5) * 0.3);
      var g = ctx.createLinearGradient(0, -r, 0, r);
      g.addColorStop(0, '#fff6d0');
      g.addColorStop(1, '#ffb12e');
      ctx.fillStyle = g;
      starPath(ctx, r);
      ctx.fill();
      ctx.strokeStyle = 'rgba(255, 255, 255, 0.8)';
      ctx.lineWidth = 1.2;
      ctx.stroke();
      ctx.restore();
    });

    ctx.fillStyle = '#bff4ff';
    bullets.forEach(function (b) {
      ctx.globalAlpha = 0.35;
      ctx.fillRect(b.x - 3 * scale, b.y - 4 * scale, 6 * scale, 22 * scale);
      ctx.globalAlpha = 1;
      ctx.fillRect(b.x - 1.2 * scale, b.y, 2.4 * scale, 14 * scale);
    });

    drawShip();

    ctx.globalCompositeOperation = 'lighter';
    particles.forEach(function (p) {
      ctx.globalAlpha = Math.max(0, p.life / p.max);
      ctx.fillStyle = p.color;
      ctx.fillRect(p.x - p.size / 2, p.y - p.size / 2, p.size, p.size);
    });
    ctx.globalAlpha = 1;
    ctx.globalCompositeOperation = 'source-over';

    ctx.font = '700 ' + Math.round(16 * scale) + 'px "Be Vietnam Pro", "Segoe UI", "Noto Sans", "DejaVu Sans", sans-serif';
    ctx.textAlign = 'center';
    floaters.forEach(function (f) {
      ctx.globalAlpha = Math.min(1, f.life * 1.5);
      ctx.fillStyle = f.color;
      ctx.fillText(f.text, f.x, f.y);
    });
    ctx.globalAlpha = 1;
  }

  var last = performance.now();
  function frame(now) {
    var dt = Math.min(0.033, Math.max(0, (now - last) / 1000));
    last = now;
    update(dt);
    draw();
    requestAnimationFrame(frame);
  }

  resize();
  reset();
  showOverlay('start');
  requestAnimationFrame(frame);
  setTimeout(function () {
    toast('Máy chủ', 'Chào mừng ' + player.account + ' đến với ' + player.server + '!', 'gold');
  }, 600);
})();
