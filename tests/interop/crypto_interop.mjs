// Our cryptography (through `wenlo-dev crypto`) against an independent
// implementation: x25519 of @noble/curves, hkdf and sha256 of @noble/hashes,
// xchacha20poly1305 of @noble/ciphers. Standard vectors on both sides, then
// random cases each way: keys wrapped by one and unwrapped by the other,
// journal entries sealed by one and opened by the other, and every readable
// part or byte that a service could change refused by both.
// Usage: node crypto_interop.mjs <path of wenlo-dev>
import { spawn } from 'node:child_process'
import { createInterface } from 'node:readline'
import { deepStrictEqual } from 'node:assert'
import { x25519 } from '@noble/curves/ed25519.js'
import { hkdf } from '@noble/hashes/hkdf.js'
import { sha256 } from '@noble/hashes/sha2.js'
import { xchacha20poly1305 } from '@noble/ciphers/chacha.js'
import { rng } from './replicas.mjs'
import { test, check, finish } from './harness.mjs'

const dev = process.argv[2]
const CASES = 1000
const b64 = bytes => Buffer.from(bytes).toString('base64')
const unb64 = text => new Uint8Array(Buffer.from(text, 'base64'))
const hex = text => new Uint8Array(Buffer.from(text, 'hex'))
const utf8 = text => new TextEncoder().encode(text)
const same = (a, b) => Buffer.compare(Buffer.from(a), Buffer.from(b)) === 0

// Our side: one `wenlo-dev crypto <operation> --lines` per batch of requests.
async function ours (operation, requests) {
  const proc = spawn(dev, ['crypto', operation, '--lines'], { stdio: ['pipe', 'pipe', 'inherit'] })
  const answers = []
  const lines = createInterface({ input: proc.stdout })
  lines.on('line', line => answers.push(JSON.parse(line)))
  const closed = new Promise(resolve => lines.on('close', resolve))
  proc.stdin.end(requests.map(r => JSON.stringify(r) + '\n').join(''))
  await closed
  check(answers.length === requests.length, `${operation}: ${answers.length} answers to ${requests.length} requests`)
  return answers
}

async function ourOne (operation, request) {
  return (await ours(operation, [request]))[0]
}

// The two fixed texts, written here from their description, not taken from our side.
const WRAP_INFO = 'wenlo/v1/wrap-workspace-key'
const OP_PREFIX = 'wenlo/v1/ops/'
const part = text => `${utf8(text).length}:${text}`
const opAad = op =>
  utf8(OP_PREFIX + [op.workspaceId, op.id, op.op, String(op.at.wall), String(op.at.counter), op.at.device].map(part).join(''))

const random = rng(35)
const randomBytes = n => Uint8Array.from({ length: n }, () => random.int(256))
const pieces = ['a', 'Z', '0', '9', '/', ':', '-', ' ', 'é', 'ß', '中', '😀', '"', '\\']
const randomText = most => Array.from({ length: random.int(most + 1) }, () => random.pick(pieces)).join('')
const randomHlc = () => ({
  wall: random.pick([0, -1, 1700000000000 + random.int(1e9), Number.MAX_SAFE_INTEGER, -Number.MAX_SAFE_INTEGER]),
  counter: random.pick([0, 1, random.int(1000), 4294967295]),
  device: randomText(8)
})
function randomValue (depth = 0) {
  switch (random.int(depth > 2 ? 4 : 6)) {
    case 0: return null
    case 1: return random() < 0.5
    case 2: return random.int(2000000) - 1000000
    case 3: return randomText(12)
    case 4: return Array.from({ length: random.int(4) }, () => randomValue(depth + 1))
    default: return Object.fromEntries(Array.from({ length: random.int(4) }, () => [randomText(5), randomValue(depth + 1)]))
  }
}
const randomOp = () => ({
  id: randomText(10),
  workspaceId: randomText(10),
  entity: random.pick(['issues', 'comments', 'labels']),
  entityId: randomText(10),
  op: random.pick(['insert', 'update', 'delete']),
  fields: Array.from({ length: random.int(4) }, () => ({ field: randomText(6), value: randomValue(), at: randomHlc() })),
  at: randomHlc()
})

// The wrapping key as the description gives it: HKDF-SHA-256 of the X25519
// shared secret, no salt (32 zero bytes), the wrap info, 32 bytes.
const wrappingKey = (secret, publicKey) => hkdf(sha256, x25519.getSharedSecret(secret, publicKey), new Uint8Array(32), utf8(WRAP_INFO), 32)

function nobleWrap (secret, recipientText, key) {
  const nonce = randomBytes(24)
  const sealed = xchacha20poly1305(wrappingKey(secret, unb64(recipientText)), nonce, utf8(recipientText)).encrypt(key)
  return { recipient: recipientText, sender: b64(x25519.getPublicKey(secret)), sealed: { nonce: b64(nonce), ciphertext: b64(sealed) } }
}

function nobleUnwrap (secret, wrapped) {
  check(wrapped.recipient === b64(x25519.getPublicKey(secret)), 'wrapped for another device')
  const key = wrappingKey(secret, unb64(wrapped.sender))
  return xchacha20poly1305(key, unb64(wrapped.sealed.nonce), utf8(wrapped.recipient)).decrypt(unb64(wrapped.sealed.ciphertext))
}

const contentsOf = op => ({ entity: op.entity, entityId: op.entityId, fields: op.fields })

function nobleOpen (key, sealedOp) {
  const plain = xchacha20poly1305(key, unb64(sealedOp.sealed.nonce), opAad(sealedOp)).decrypt(unb64(sealedOp.sealed.ciphertext))
  return JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(plain))
}

function nobleSeal (key, op) {
  const nonce = randomBytes(24)
  const ciphertext = xchacha20poly1305(key, nonce, opAad(op)).encrypt(utf8(JSON.stringify(contentsOf(op))))
  return { ...op, entity: 'sealed', entityId: 'sealed', fields: [], sealed: { nonce: b64(nonce), ciphertext: b64(ciphertext) } }
}

const nobleRefuses = body => {
  try {
    body()
    return false
  } catch {
    return true
  }
}

await test('RFC 7748 6.1, RFC 5869 A.3 and the XChaCha draft A.3.1 on both sides', async () => {
  const alice = hex('77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a')
  const bobPublic = hex('de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f')
  const shared = '4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742'
  check(Buffer.from(x25519.getSharedSecret(alice, bobPublic)).toString('hex') === shared, 'noble x25519')
  const [x] = await ours('x25519', [{ scalar: b64(alice), point: b64(bobPublic) }])
  check(Buffer.from(unb64(x.out)).toString('hex') === shared, `our x25519: ${JSON.stringify(x)}`)

  const okm = '8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8'
  const ikm = new Uint8Array(22).fill(0x0b)
  check(Buffer.from(hkdf(sha256, ikm, new Uint8Array(0), new Uint8Array(0), 42)).toString('hex') === okm, 'noble hkdf')
  const [h] = await ours('hkdf', [{ ikm: b64(ikm), salt: '', info: '', length: 42 }])
  check(Buffer.from(unb64(h.okm)).toString('hex') === okm, `our hkdf: ${JSON.stringify(h)}`)

  const key = hex('808182838485868788898a8b8c8d8e8f909192939495969798999a9b9c9d9e9f')
  const nonce = hex('404142434445464748494a4b4c4d4e4f5051525354555657')
  const aad = hex('50515253c0c1c2c3c4c5c6c7')
  const plaintext = utf8("Ladies and Gentlemen of the class of '99: If I could offer you only one tip for the future, sunscreen would be it.")
  const tag = 'c0875924c1c7987947deafd8780acf49'
  const theirs = xchacha20poly1305(key, nonce, aad).encrypt(plaintext)
  check(Buffer.from(theirs.slice(-16)).toString('hex') === tag, 'noble tag')
  const [s] = await ours('seal', [{ key: b64(key), nonce: b64(nonce), plaintext: b64(plaintext), aad: b64(aad) }])
  check(s.nonce === b64(nonce) && s.ciphertext === b64(theirs), `our seal: ${JSON.stringify(s)}`)
})

await test('x25519, hkdf and the cipher agree on random input', async () => {
  const scalars = Array.from({ length: CASES }, () => randomBytes(32))
  const points = Array.from({ length: CASES }, () => x25519.getPublicKey(randomBytes(32)))
  const xs = await ours('x25519', scalars.map((s, i) => ({ scalar: b64(s), point: b64(points[i]) })))
  xs.forEach((x, i) => check(x.out === b64(x25519.getSharedSecret(scalars[i], points[i])), `x25519 case ${i}: ${JSON.stringify(x)}`))

  const hkdfCases = Array.from({ length: CASES }, () => ({
    ikm: randomBytes(random.int(64)), salt: randomBytes(random.pick([0, 13, 32, 80])), info: randomBytes(random.int(40)), length: 1 + random.int(100)
  }))
  const hs = await ours('hkdf', hkdfCases.map(c => ({ ikm: b64(c.ikm), salt: b64(c.salt), info: b64(c.info), length: c.length })))
  hs.forEach((h, i) => {
    const c = hkdfCases[i]
    check(h.okm === b64(hkdf(sha256, c.ikm, c.salt, c.info, c.length)), `hkdf case ${i}: ${JSON.stringify(h)}`)
  })

  const sealCases = Array.from({ length: CASES }, () => ({ key: randomBytes(32), plaintext: randomBytes(random.int(300)), aad: randomBytes(random.int(50)) }))
  const sealed = await ours('seal', sealCases.map(c => ({ key: b64(c.key), plaintext: b64(c.plaintext), aad: b64(c.aad) })))
  sealed.forEach((s, i) => {
    const c = sealCases[i]
    check(unb64(s.nonce).length === 24, `seal case ${i}: nonce ${s.nonce}`)
    check(same(xchacha20poly1305(c.key, unb64(s.nonce), c.aad).decrypt(unb64(s.ciphertext)), c.plaintext), `seal case ${i}`)
  })
  const nonces = sealCases.map(() => randomBytes(24))
  const opened = await ours('open', sealCases.map((c, i) => ({
    key: b64(c.key), nonce: b64(nonces[i]), ciphertext: b64(xchacha20poly1305(c.key, nonces[i], c.aad).encrypt(c.plaintext)), aad: b64(c.aad)
  })))
  opened.forEach((o, i) => check(o.plaintext === b64(sealCases[i].plaintext), `open case ${i}: ${JSON.stringify(o)}`))
})

await test('keys wrapped by noble unwrap here, and ours unwrap in noble', async () => {
  const cases = Array.from({ length: CASES }, () => ({ theirs: randomBytes(32), mine: randomBytes(32), key: randomBytes(32) }))
  const minePublic = c => b64(x25519.getPublicKey(c.mine))
  const unwrapped = await ours('unwrap', cases.map(c => ({ secret: b64(c.mine), wrapped: nobleWrap(c.theirs, minePublic(c), c.key) })))
  unwrapped.forEach((u, i) => check(u.key === b64(cases[i].key), `unwrap case ${i}: ${JSON.stringify(u)}`))

  const wrapped = await ours('wrap', cases.map(c => ({ secret: b64(c.mine), recipient: b64(x25519.getPublicKey(c.theirs)), key: b64(c.key) })))
  wrapped.forEach((w, i) => {
    check(w.info === b64(utf8(WRAP_INFO)), `wrap case ${i}: info ${w.info}`)
    check(w.wrapped.sender === minePublic(cases[i]), `wrap case ${i}: sender ${w.wrapped.sender}`)
    check(same(nobleUnwrap(cases[i].theirs, w.wrapped), cases[i].key), `wrap case ${i}`)
  })
  // Wrapped for oneself (as turning encryption on does) and back, on both sides.
  const self = await ours('wrap', cases.slice(0, 50).map(c => ({ secret: b64(c.mine), recipient: minePublic(c), key: b64(c.key) })))
  self.forEach((w, i) => check(same(nobleUnwrap(cases[i].mine, w.wrapped), cases[i].key), `self-wrap case ${i}`))
})

await test('a low-order device key is refused by both', async () => {
  const zero = new Uint8Array(32)
  check(nobleRefuses(() => x25519.getSharedSecret(randomBytes(32), zero)), 'noble took the point zero')
  const [w] = await ours('wrap', [{ secret: b64(randomBytes(32)), recipient: b64(zero), key: b64(randomBytes(32)) }])
  check(w.error === "That device key isn't valid.", JSON.stringify(w))
})

await test('entries sealed here open in noble, and noble\'s open here', async () => {
  const ops = Array.from({ length: CASES }, randomOp)
  const keys = ops.map(() => randomBytes(32))
  const sealed = await ours('seal-op', ops.map((op, i) => ({ key: b64(keys[i]), workspaceId: op.workspaceId, op })))
  sealed.forEach((s, i) => {
    const op = ops[i]
    check(!s.error, `seal-op case ${i}: ${JSON.stringify(s)}`)
    check(s.aad === b64(opAad(op)), `seal-op case ${i}: associated data ${Buffer.from(unb64(s.aad)).toString()}`)
    deepStrictEqual({ ...s.op, sealed: undefined }, { ...op, entity: 'sealed', entityId: 'sealed', fields: [], sealed: undefined })
    deepStrictEqual(nobleOpen(keys[i], s.op), contentsOf(op))
  })
  const opened = await ours('open-op', ops.map((op, i) => ({ key: b64(keys[i]), workspaceId: op.workspaceId, op: nobleSeal(keys[i], op) })))
  opened.forEach((o, i) => {
    check(!o.error, `open-op case ${i}: ${JSON.stringify(o)}`)
    deepStrictEqual(o.op, ops[i])
  })
})

await test('one changed byte or readable part is refused by both', async () => {
  const key = randomBytes(32)
  const op = { ...randomOp(), op: 'update', at: { wall: 1700000000000, counter: 3, device: 'device-a' } }
  const [s] = await ours('seal-op', [{ key: b64(key), workspaceId: op.workspaceId, op }])
  const flip = (text, at) => {
    const bytes = unb64(text)
    const i = at < 0 ? bytes.length + at : at
    bytes[i] ^= 0x01
    return b64(bytes)
  }
  const sealedWith = change => ({ ...s.op, sealed: { ...s.op.sealed, ...change } })
  const changes = {
    'a nonce byte': sealedWith({ nonce: flip(s.op.sealed.nonce, 0) }),
    'the last nonce byte': sealedWith({ nonce: flip(s.op.sealed.nonce, -1) }),
    'a ciphertext byte': sealedWith({ ciphertext: flip(s.op.sealed.ciphertext, 0) }),
    'a tag byte': sealedWith({ ciphertext: flip(s.op.sealed.ciphertext, -1) }),
    'the workspace id': { ...s.op, workspaceId: s.op.workspaceId + 'x' },
    'the op id': { ...s.op, id: s.op.id + 'x' },
    'the op kind': { ...s.op, op: 'delete' },
    'the clock wall': { ...s.op, at: { ...s.op.at, wall: s.op.at.wall + 1 } },
    'the clock counter': { ...s.op, at: { ...s.op.at, counter: s.op.at.counter + 1 } },
    'the clock device': { ...s.op, at: { ...s.op.at, device: 'device-b' } }
  }
  const names = Object.keys(changes)
  const answers = await ours('open-op', names.map(n => ({ key: b64(key), workspaceId: changes[n].workspaceId, op: changes[n] })))
  names.forEach((name, i) => {
    check(answers[i].error === 'Could not read that.', `ours opened with ${name} changed: ${JSON.stringify(answers[i])}`)
    check(nobleRefuses(() => nobleOpen(key, changes[name])), `noble opened with ${name} changed`)
  })
  // Unchanged, both open it.
  deepStrictEqual(nobleOpen(key, s.op), contentsOf(op))
  deepStrictEqual((await ourOne('open-op', { key: b64(key), workspaceId: op.workspaceId, op: s.op })).op, op)
})

await test('proof keys of the browser sign-in match noble\'s sha256', async () => {
  const b64url = bytes => Buffer.from(bytes).toString('base64url')
  const challengeOf = verifier => b64url(sha256(utf8(verifier)))
  const rfc = 'dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk'
  check(challengeOf(rfc) === 'E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM', 'noble: the RFC 7636 example')
  // Fresh keys of ours: well formed, all different, each challenge noble's.
  const fresh = await ours('pkce', Array.from({ length: CASES }, () => ({})))
  const verifiers = new Set()
  for (const { verifier, challenge } of fresh) {
    check(/^[A-Za-z0-9._~-]{43,128}$/.test(verifier), `a verifier out of RFC 7636: ${verifier}`)
    check(challenge === challengeOf(verifier), `the challenge of ${verifier}`)
    verifiers.add(verifier)
  }
  check(verifiers.size === CASES, `${CASES - verifiers.size} verifiers repeated`)
  // Verifiers made here, of every allowed length and character, challenged by ours.
  const unreserved = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~'
  const random = rng(7636)
  const made = Array.from({ length: CASES }, () => {
    const length = 43 + Math.floor(random() * 86)
    return Array.from({ length }, () => unreserved[Math.floor(random() * unreserved.length)]).join('')
  })
  made[0] = rfc
  const answers = await ours('pkce', made.map(verifier => ({ verifier })))
  answers.forEach(({ challenge }, i) => check(challenge === challengeOf(made[i]), `ours for ${made[i]}: ${challenge}`))
})

finish('crypto interop: ')
