// Interop of our text documents with the reference implementation of the
// update format. Usage: node text_interop.mjs <path of text_interop_driver>
import * as Y from 'yjs'
import { test, check, finish } from './harness.mjs'
import { Driver, OurReplica, ReferenceReplica, b64, unb64, textB64, untextB64, rng, runSession, sameBytes } from './replicas.mjs'

const driver = new Driver(process.argv[2])
const referenceSeed = text => {
  const doc = new Y.Doc()
  doc.clientID = 0
  if (text.length) doc.getText('body').insert(0, text)
  return Y.encodeStateAsUpdate(doc)
}

const seedTexts = ['', 'a', 'hello world', 'café au lait', 'emoji 😀 and 𝄞 clef', 'line one\nline two\r\n\ttab',
  '中文字符和 ASCII', 'x'.repeat(300), 'ü'.repeat(200) + '👍🏽'.repeat(50)]

await test('seed documents are byte-identical to the reference', async () => {
  for (const text of seedTexts) {
    const [ours] = await driver.ok('seed', textB64(text))
    check(sameBytes(unb64(ours), referenceSeed(text)), `seed of ${JSON.stringify(text)}: ${ours} vs ${b64(referenceSeed(text))}`)
  }
})

await test('our updates apply in the reference and the reference\'s in ours', async () => {
  const random = rng(7)
  for (let round = 0; round < 40; round++) {
    const seed = referenceSeed(random.pick(seedTexts))
    const ours = await OurReplica.open(driver, 'a', 1 + random.int(1000), seed)
    const theirs = new ReferenceReplica(1001 + random.int(1000), seed)
    for (let step = 0; step < 8; step++) {
      const mine = step % 2 === 0
      const update = await (mine ? ours : theirs).edit(random)
      await (mine ? theirs : ours).apply(update)
      const [a, b] = [await ours.text(), await theirs.text()]
      check(a === b, `round ${round} step ${step}: ours ${JSON.stringify(a)} vs reference ${JSON.stringify(b)}`)
    }
    // Whole states cross over too.
    const fromOurs = new ReferenceReplica(4000000005, await ours.encode())
    const fromTheirs = await OurReplica.open(driver, 'b', 4000000006, await theirs.encode())
    check(await fromOurs.text() === await ours.text(), 'our state read by the reference')
    check(await fromTheirs.text() === await theirs.text(), 'the reference state read by ours')
  }
})

await test('concurrent inserts at one place order as in the reference', async () => {
  const seed = referenceSeed('ab')
  const clients = [3, 1, 4, 2]
  const edits = ['X', 'YY', '😀', 'Z z']
  const updates = []
  for (const [i, client] of clients.entries()) {
    const r = i % 2 ? new ReferenceReplica(client, seed) : await OurReplica.open(driver, `c${i}`, client, seed)
    if (r.kind === 'ours') updates.push(unb64((await driver.ok('insert', r.name, 1, textB64(edits[i])))[0]))
    else {
      const before = Y.encodeStateVector(r.doc)
      r.body.insert(1, edits[i])
      updates.push(Y.encodeStateAsUpdate(r.doc, before))
    }
  }
  const reference = new ReferenceReplica(99, seed)
  const ours = await OurReplica.open(driver, 'all', 98, seed)
  for (const u of [...updates].reverse()) {
    await reference.apply(u)
    await ours.apply(u)
  }
  check(await ours.text() === await reference.text(), `${await ours.text()} vs ${await reference.text()}`)
})

await test('pending structs and deletions survive encoding and complete later', async () => {
  const seed = referenceSeed('start')
  const writer = new ReferenceReplica(50, seed)
  const updates = []
  for (let i = 0; i < 6; i++) {
    const before = Y.encodeStateVector(writer.doc)
    if (i % 3 === 2) writer.body.delete(1, 2)
    else writer.body.insert(i, `w${i}😀`)
    updates.push(Y.encodeStateAsUpdate(writer.doc, before))
  }
  // Everything but the first arrives; the state is stored and reloaded, in
  // ours and in the reference, and then the first arrives.
  let ours = await OurReplica.open(driver, 'p', 60, seed)
  for (const u of updates.slice(1)) await ours.apply(u)
  check(await ours.text() === 'start', 'nothing integrates before the first update')
  const stored = await ours.encode()
  ours = await OurReplica.open(driver, 'p', 61, stored)
  const reference = new ReferenceReplica(62, stored)
  await ours.apply(updates[0])
  await reference.apply(updates[0])
  const expected = await writer.text()
  check(await ours.text() === expected, `ours: ${await ours.text()} vs ${expected}`)
  check(await reference.text() === expected, `reference from our pending state: ${await reference.text()} vs ${expected}`)
})

await test('updates carrying other content are refused', async () => {
  const foreign = [
    ['format', doc => doc.getText('body').insert(0, 'bold', { bold: true })],
    ['embed', doc => doc.getText('body').insertEmbed(0, { image: 'x' })],
    ['another root', doc => doc.getText('title').insert(0, 'x')],
    ['a map', doc => doc.getMap('body2').set('k', 'v')],
  ]
  for (const [name, make] of foreign) {
    const doc = new Y.Doc()
    doc.clientID = 9
    make(doc)
    const answer = await driver.call('apply', 'b', b64(Y.encodeStateAsUpdate(doc)))
    check(answer.startsWith('err could not apply a text change: '), `${name}: ${answer}`)
  }
})

await test('merge does not double the seed and carries-seed agrees', async () => {
  const seedState = referenceSeed('hello')
  const edited = new ReferenceReplica(70, seedState)
  edited.body.insert(5, ' world')
  const whole = await edited.encode()
  const later = Y.encodeStateAsUpdate(edited.doc, Y.encodeStateVectorFromUpdate(seedState))
  const [, text1, changed1] = await driver.ok('merge', '-', textB64('hello'), b64(whole))
  check(untextB64(text1) === 'hello world' && changed1 === '1', `whole update: ${untextB64(text1)}`)
  const [, text2] = await driver.ok('merge', '-', textB64('hello'), b64(later))
  check(untextB64(text2) === 'hello world', `later update: ${untextB64(text2)}`)
  check((await driver.ok('carries', b64(whole)))[0] === '1' && (await driver.ok('carries', b64(later)))[0] === '0', 'carries')
})

await test('random concurrent sessions converge everywhere', async () => {
  for (let s = 1; s <= 30; s++) {
    const random = rng(1000 + s)
    const seed = referenceSeed(random.pick(seedTexts))
    const replicas = []
    for (let i = 0; i < 5; i++) {
      const client = random() < 0.3 ? 1 + random.int(8) + i * 8 : 1 + random.int(0xfffffffe)
      replicas.push(i % 2 ? new ReferenceReplica(client, seed) : await OurReplica.open(driver, `s${i}`, client, seed))
    }
    await runSession(random, replicas, 120)
    const texts = await Promise.all(replicas.map(r => r.text()))
    check(texts.every(t => t === texts[0]), `session ${s}: ${JSON.stringify(texts)}`)
    for (const r of replicas) {
      const state = await r.encode()
      check(await new ReferenceReplica(4000000007, state).text() === texts[0], `session ${s}: ${r.kind} state read by the reference`)
      check(await (await OurReplica.open(driver, 'x', 4000000008, state)).text() === texts[0], `session ${s}: ${r.kind} state read by ours`)
    }
  }
})

await test('the same history gives the same bytes as the reference', async () => {
  for (let s = 1; s <= 20; s++) {
    const random = rng(5000 + s)
    const seed = referenceSeed(random.pick(seedTexts))
    const replicas = [0, 1, 2].map(i => new ReferenceReplica(100 + i, seed))
    const log = await runSession(random, replicas, 80)
    // Replay what replica 0 saw, in its order, into ours.
    const first = new ReferenceReplica(200, seed)
    const ours = await OurReplica.open(driver, 'h', 201, seed)
    for (const u of log[0]) {
      await first.apply(u)
      await ours.apply(u)
    }
    const [a, b] = [await ours.encode(), await first.encode()]
    check(sameBytes(a, b), `session ${s}: ${b64(a)}\n  vs ${b64(b)}`)
  }
})

driver.close()
finish()
