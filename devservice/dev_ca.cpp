#include "devservice/dev_ca.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QLockFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace kes::dev {

namespace {

const char* const kCa = "ca.pem";
const char* const kCert = "server.pem";
const char* const kKey = "server.key";

bool runOpenssl(const QStringList& args, const QString& workDir, QString* error) {
    QProcess p;
    p.setWorkingDirectory(workDir);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start("openssl", args);
    if (!p.waitForStarted(10000)) {
        *error = "cannot start openssl (install the openssl package)";
        return false;
    }
    p.closeWriteChannel();
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *error = "openssl " + args.value(0) + " failed: " + QString::fromLocal8Bit(p.readAll()).trimmed();
        return false;
    }
    return true;
}

bool load(const QString& dir, const QString& address, DevCertificates* out) {
    QFile ca(dir + "/" + kCa), cert(dir + "/" + kCert), key(dir + "/" + kKey);
    if (!ca.open(QIODevice::ReadOnly) || !cert.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly))
        return false;
    const QList<QSslCertificate> caList = QSslCertificate::fromData(ca.readAll(), QSsl::Pem);
    const QList<QSslCertificate> certList = QSslCertificate::fromData(cert.readAll(), QSsl::Pem);
    if (caList.isEmpty() || certList.isEmpty())
        return false;
    const QByteArray keyPem = key.readAll();
    QSslKey k(keyPem, QSsl::Ec, QSsl::Pem);
    if (k.isNull())
        k = QSslKey(keyPem, QSsl::Rsa, QSsl::Pem);
    const QSslCertificate& c = certList.first();
    const QDateTime soon = QDateTime::currentDateTimeUtc().addDays(7);
    if (k.isNull() || c.expiryDate() < soon || caList.first().expiryDate() < soon ||
        c.issuerInfo(QSslCertificate::CommonName) !=
            caList.first().subjectInfo(QSslCertificate::CommonName) ||
        !c.subjectAlternativeNames().values(QSsl::IpAddressEntry).contains("127.0.0.1") ||
        !c.subjectAlternativeNames().values(QSsl::IpAddressEntry).contains(address))
        return false;
    out->caPath = QDir(dir).absoluteFilePath(kCa);
    out->server = c;
    out->serverKey = k;
    return true;
}

bool create(const QString& dir, const QString& address, QString* error) {
    QTemporaryDir work(dir + "/.work-XXXXXX");
    if (!work.isValid()) {
        *error = "cannot create a work folder in " + dir;
        return false;
    }
    const QString w = work.path();
    const bool loopback = QHostAddress(address).isLoopback();
    QString constraints = "nameConstraints=critical,permitted;IP:127.0.0.0/255.0.0.0,permitted;DNS:localhost";
    if (!loopback)
        constraints += ",permitted;IP:" + address + "/255.255.255.255";
    {
        QFile ext(w + "/server.ext");
        if (!ext.open(QIODevice::WriteOnly))
            return false;
        const QByteArray extra = loopback ? QByteArray() : ",IP:" + address.toLatin1();
        ext.write("basicConstraints=critical,CA:FALSE\n"
                  "keyUsage=critical,digitalSignature,keyEncipherment\n"
                  "extendedKeyUsage=serverAuth\n"
                  "subjectAltName=IP:127.0.0.1,DNS:localhost" +
                  extra +
                  "\n"
                  "authorityKeyIdentifier=keyid\n");
    }
    const QString serial = "0x" + QString::number(QRandomGenerator::system()->generate64() >> 1, 16);
    const QStringList caArgs{"req",
                             "-x509",
                             "-newkey",
                             "ec",
                             "-pkeyopt",
                             "ec_paramgen_curve:prime256v1",
                             "-nodes",
                             "-keyout",
                             "ca.key",
                             "-out",
                             "ca.pem",
                             "-days",
                             "3650",
                             "-subj",
                             "/O=Kestrel dev/CN=Kestrel Dev CA",
                             "-addext",
                             "basicConstraints=critical,CA:TRUE,pathlen:0",
                             "-addext",
                             "keyUsage=critical,keyCertSign,cRLSign",
                             "-addext",
                             constraints};
    const QStringList csrArgs{"req",
                              "-newkey",
                              "ec",
                              "-pkeyopt",
                              "ec_paramgen_curve:prime256v1",
                              "-nodes",
                              "-keyout",
                              "server.key",
                              "-out",
                              "server.csr",
                              "-subj",
                              "/O=Kestrel dev/CN=localhost"};
    const QStringList signArgs{"x509",    "-req",     "-in",         "server.csr", "-CA",       "ca.pem",
                               "-CAkey",  "ca.key",   "-set_serial", serial,       "-days",     "825",
                               "-sha256", "-extfile", "server.ext",  "-out",       "server.pem"};
    if (!runOpenssl(caArgs, w, error) || !runOpenssl(csrArgs, w, error) || !runOpenssl(signArgs, w, error))
        return false;
    QFile::setPermissions(w + "/server.key", QFile::ReadOwner | QFile::WriteOwner);
    for (const char* name : {kKey, kCert, kCa}) {
        QFile::remove(dir + "/" + name);
        if (!QFile::rename(w + "/" + name, dir + "/" + name)) {
            *error = QString("cannot move %1 into %2").arg(name, dir);
            return false;
        }
    }
    return true; // ca.key goes away with the work folder
}

} // namespace

bool loadOrCreateCertificates(const QString& directory, DevCertificates* out, QString* error,
                              const QString& address) {
    if (!QDir().mkpath(directory)) {
        *error = "cannot create " + directory;
        return false;
    }
    if (load(directory, address, out))
        return true;
    QLockFile lock(directory + "/.lock");
    lock.setStaleLockTime(120000);
    if (!lock.tryLock(120000)) {
        *error = "another devservice holds " + directory + "/.lock";
        return false;
    }
    if (load(directory, address, out)) // made by another devservice while we waited
        return true;
    if (!create(directory, address, error))
        return false;
    if (!load(directory, address, out)) {
        *error = "the new certificates in " + directory + " do not load";
        return false;
    }
    return true;
}

} // namespace kes::dev
