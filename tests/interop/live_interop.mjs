// The live channel against an independent WebSocket implementation, the
// npm package ws. As a server it drives `wenlo-dev online`: fragmented
// text, a ping whose payload must come back in the pong, a binary frame,
// close codes 1000 and 1011, and a 2 MiB message the channel's limit refuses.
// As a client it checks the service double's /ws: a bad token refused with
// 401, presence on join and leave, and a change notice after a push.
// Usage: node live_interop.mjs <path of wenlo-dev>
import { spawn } from 'node:child_process'
import { createServer } from 'node:http'
import { createInterface } from 'node:readline'
import { mkdtempSync, mkdirSync, writeFileSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { execFileSync } from 'node:child_process'
import { WebSocketServer, WebSocket } from 'ws'
import { test, check, finish } from './harness.mjs'

const dev = process.argv[2]
const dir = mkdtempSync(join(tmpdir(), 'wenlo-live-'))
const LIMIT_MS = 60000

// Resolves with the first value `probe` gives that is not undefined, looking
// at every event of `emitter` (and at once, with `now`); fails after the limit.
function when (emitter, event, probe, what, now = false) {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`timed out waiting for ${what}`)), LIMIT_MS)
    const look = (...args) => {
      const value = probe(...args)
      if (value === undefined) return
      clearTimeout(timer)
      emitter.off(event, look)
      resolve(value)
    }
    emitter.on(event, look)
    if (now) look()
  })
}

// The same for a state that earlier events may already have brought.
const until = (emitter, event, state, what) => when(emitter, event, state, what, true)

// `wenlo-dev online` with its standard output as lines kept in order.
// Its secrets in private files under `config`, never a keyring.
function runOnline (db, config) {
  const env = { ...process.env, XDG_CONFIG_HOME: config }
  delete env.DBUS_SESSION_BUS_ADDRESS
  delete env.WENLO_LOG
  const proc = spawn(dev, ['online', db], { stdio: ['ignore', 'pipe', 'inherit'], env })
  const lines = []
  const reader = createInterface({ input: proc.stdout })
  reader.on('line', line => lines.push(line))
  return { proc, lines, reader }
}

// The first line holding `text` after the first `from` lines.
function seen (run, text, from = 0) {
  const found = () => run.lines.slice(from).find(line => line.includes(text))
  return until(run.reader, 'line', found, `"${text}"`)
}

await test('ws as the service: frames, pings and close codes', async () => {
  const wss = new WebSocketServer({ noServer: true })
  const server = createServer((req, res) => {
    res.writeHead(404, { 'content-type': 'application/json' })
    res.end('{"code":"not-found","message":"There is nothing here."}')
  })
  const sockets = []
  server.on('upgrade', (req, socket, head) => {
    wss.handleUpgrade(req, socket, head, ws => {
      sockets.push({ ws, url: req.url })
      wss.emit('connection', ws, req)
    })
  })
  await new Promise(resolve => server.listen(0, '127.0.0.1', resolve))
  const base = `http://127.0.0.1:${server.address().port}`
  const config = join(dir, 'config')
  mkdirSync(join(config, 'com.dovetrim.wenlo', 'credentials'), { recursive: true, mode: 0o700 })
  writeFileSync(join(config, 'com.dovetrim.wenlo', 'credentials', 'access-token'), 'tok en/1', { mode: 0o600 })
  const db = join(dir, 'peer.db')
  for (const [key, value] of [['sync_server_url', base], ['sync_remote_workspace', 'ws 1'], ['device_id', 'desk']]) {
    execFileSync(dev, ['store', 'setting', db, key, value])
  }
  const run = runOnline(db, config)
  try {
    const first = await until(wss, 'connection', () => sockets[0], 'the first connection')
    check(first.url === '/ws?workspace=ws%201&token=tok%20en%2F1&device=desk', `the address: ${first.url}`)
    await seen(run, 'live channel open')

    // One presence message in three fragments.
    const members = [{ userId: 'u1', displayName: 'Ada Ü', device: 'desk' }]
    const text = JSON.stringify({ type: 'presence', members })
    first.ws.send(text.slice(0, 10), { fin: false })
    first.ws.send(text.slice(10, 20), { fin: false })
    first.ws.send(text.slice(20), { fin: true })
    const presence = await seen(run, ' presence ')
    check(presence.endsWith(JSON.stringify(members)), `presence: ${presence}`)

    // A ping's payload comes back in the pong.
    const payload = Buffer.from('ping-payload-7')
    const pong = when(first.ws, 'pong', data => data, 'the pong')
    first.ws.ping(payload)
    check(Buffer.compare(await pong, payload) === 0, 'the pong carries the payload')

    // A binary frame is ignored; the notice after it is not.
    first.ws.send(Buffer.from('{"type":"changes","count":1}'), { binary: true })
    first.ws.send('{"type":"changes","count":3}')
    await seen(run, 'live-changes')
    check(run.lines.filter(l => l.includes('live-changes')).length === 1, 'one notice for the text frame only')

    // Closed with 1000, then 1011: the channel comes back at once each time.
    first.ws.close(1000)
    const second = await until(wss, 'connection', () => sockets[1], 'the second connection')
    second.ws.close(1011, 'going away')
    const third = await until(wss, 'connection', () => sockets[2], 'the third connection')
    check(run.lines.filter(l => l.includes('live channel closed')).length >= 2, 'closed twice')

    // Over the message limit: the channel ends the connection and comes back after its pause.
    const ended = when(third.ws, 'close', () => true, 'the end of the third connection')
    third.ws.send('x'.repeat(2 * 1024 * 1024))
    await ended
    await until(wss, 'connection', () => sockets[3], 'the connection after the pause')
  } finally {
    run.proc.kill()
    await new Promise(resolve => run.proc.on('exit', resolve))
    for (const { ws } of sockets) ws.terminate()
    server.close()
  }
})

await test('ws as a client of the double', async () => {
  const double = spawn(dev, ['service-double'], { stdio: ['ignore', 'pipe', 'inherit'] })
  try {
    const base = (await when(createInterface({ input: double.stdout }), 'line', l => l.trim(), 'the address')).trim()
    const post = async (path, body, token) => {
      const headers = { 'content-type': 'application/json' }
      if (token) headers.authorization = `Bearer ${token}`
      const r = await fetch(base + path, { method: 'POST', headers, body: JSON.stringify(body) })
      return { status: r.status, body: await r.json() }
    }
    const account = { email: 'ada@example.test', password: 'correct horse' }
    const one = (await post('/api/auth/register', account)).body.accessToken
    const two = (await post('/api/auth/login', account)).body.accessToken
    check((await post('/api/workspaces', { id: 'ws-1', name: 'Shared' }, one)).status === 201, 'workspace')
    const wsBase = base.replace('http://', 'ws://') + '/ws?workspace=ws-1'

    const refused = new WebSocket(`${wsBase}&token=wrong&device=x`)
    const status = await when(refused, 'unexpected-response', (req, res) => res.statusCode, 'the refusal')
    check(status === 401, `a bad token: ${status}`)

    // Each connection keeps the messages it received.
    const open = (token, device) => {
      const ws = new WebSocket(`${wsBase}&token=${token}&device=${device}`)
      ws.messages = []
      ws.on('message', data => ws.messages.push(JSON.parse(data.toString())))
      return ws
    }
    const devices = m => (m.type === 'presence' ? m.members.map(p => p.device).sort().join(',') : undefined)
    const a = open(one, 'desk-a')
    await until(a, 'message', () => (a.messages.some(m => devices(m) === 'desk-a') ? true : undefined), 'a alone')
    const b = open(two, 'desk-b')
    for (const ws of [a, b]) {
      await until(ws, 'message', () => (ws.messages.some(m => devices(m) === 'desk-a,desk-b') ? true : undefined), 'both')
    }

    check((await post('/api/workspaces/ws-1/ops', { ops: [{ id: 'op-1' }, { id: 'op-2' }] }, one)).status === 200, 'push')
    const notice = await until(b, 'message', () => b.messages.find(m => m.type === 'changes'), 'the notice')
    check(notice.count === 2, `the notice: ${JSON.stringify(notice)}`)
    check(!a.messages.some(m => m.type === 'changes'), 'no notice to the pushing session')

    b.close(1000)
    await until(a, 'message', () => (devices(a.messages.at(-1)) === 'desk-a' ? true : undefined), 'b leaving')
    a.close(1000)
  } finally {
    double.kill()
  }
})

rmSync(dir, { recursive: true, force: true })
finish('live: ')
